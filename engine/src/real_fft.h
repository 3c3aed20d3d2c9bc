// The transform of a real input of size n by a complex one of size n/2: the even samples go in
// as real parts and the odd ones as imaginary parts, and one pass over the result separates the
// two halves' spectra and joins them,
//   X[k] = E[k] + e^(-2 pi i k / n) O[k],
//   E[k] = (Z[k] + conj Z[n/2 - k]) / 2,  O[k] = (Z[k] - conj Z[n/2 - k]) / 2i.
// Half the work of a complex transform of n whose imaginary parts are all zero.
#pragma once

#include "fft.h"

#include <cstdint>
#include <vector>

namespace orlenna {

class RealFFT {
 public:
  explicit RealFFT(int n);  // n: a power of two, at least 4

  // Where the caller stores input sample t before `forward`: at halfOrder()[t / 2] of the
  // even array for even t, of the odd array for odd t (the half transform's bit-reversed
  // order, which spares it its permutation).
  const std::vector<uint32_t>& halfOrder() const { return half_.order(); }

  // X[k] for k < bins (at most n/2 + 1) into re and im, from the samples stored in `even` and
  // `odd` (n/2 each), which it overwrites.
  void forward(double* even, double* odd, int bins, double* re, double* im) const;

  int n;

 private:
  FFT half_;
  std::vector<double> cos_, sin_;  // of 2 pi k / n, k <= n/2
};

}  // namespace orlenna
