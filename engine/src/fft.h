// Iterative radix-2 decimation-in-time transform of one power-of-two size.
//
// forward computes X[k] = sum_t x[t] e^(-2 pi i k t / n), unscaled: the input is permuted
// into bit-reversed order, then log2(n) passes of butterflies combine blocks of size 2, 4,
// ..., n; each butterfly multiplies its upper element by the twiddle e^(-2 pi i k / n) and
// adds it to / subtracts it from the lower one. inverse reuses the same tables by exchanging
// the real and imaginary arrays (conj(F(conj x)) = n F^-1(x)) and scaling by 1/n.
#pragma once

#include <cstdint>
#include <vector>

namespace orlenna {

// The lowest `bits` bits of x in reverse order.
uint32_t revBits(uint32_t x, int bits);

class FFT {
 public:
  explicit FFT(int n);  // n: a power of two, at least 2

  void forward(double* re, double* im) const;
  void inverse(double* re, double* im) const;
  // forward for an input the caller already stored in bit-reversed order (element i at
  // revBits(i, levels), see `order`): it skips the permutation and is otherwise the same.
  void forwardBitReversed(double* re, double* im) const;
  // forwardBitReversed with the twiddles of the passes of block size 2 and 4 taken as exactly
  // 1 and -i (the table holds cos(pi / 2) as 6e-17): equal to rounding and faster, for callers
  // that need the values, not forwardBitReversed's bits.
  void forwardBitReversedExactQuarters(double* re, double* im) const;
  // order[i] = revBits(i, levels).
  const std::vector<uint32_t>& order() const { return order_; }

  int n;
  int levels;                 // log2 n
  std::vector<double> cosT;   // cos(2 pi i / n), i < n/2
  std::vector<double> sinT;   // sin(2 pi i / n), i < n/2

 private:
  void passesFrom(int size, double* re, double* im) const;

  std::vector<uint32_t> order_;
  std::vector<uint32_t> swaps_;       // pairs (i, j) with j = revBits(i) > i
  std::vector<double> stageCos_;      // each pass's twiddles laid out contiguously, so the
  std::vector<double> stageSin_;      // butterfly loop reads them with stride 1
};

}  // namespace orlenna
