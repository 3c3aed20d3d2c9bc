/*
 * Maps each output index to a position in the input and computes it from the samples there; a
 * whole conversion is one stretch starting at 0.
 */
#include "resample.h"

#include "rounding.h"

#include <cmath>

namespace orlenna {

bool sameRate(double srIn, double srOut) { return std::fabs(srIn - srOut) < 1; }

uint64_t resampledLength(std::size_t length, double srIn, double srOut) {
  const double wanted = std::floor(static_cast<double>(length) / (srIn / srOut));
  return wanted > 0 ? static_cast<uint64_t>(wanted) : 0;
}

void resampleStretch(std::span<const float> x, double srIn, double srOut, uint64_t first,
                     std::span<float> out) {
  const double ratio = srIn / srOut;
  // Going from 44100 to 22050 gives ratio 2 and half 1, a window of three samples; ratios up to
  // 1.5 interpolate, even when the rate falls.
  const int64_t half = ratio > 1.5 ? static_cast<int64_t>(std::floor(ratio / 2)) : 0;
  const int64_t last = static_cast<int64_t>(x.size()) - 1;
  for (std::size_t o = 0; o < out.size(); ++o) {
    // Multiplied from the absolute index, since a running sum would make rounding depend on first.
    const double pos = static_cast<double>(first + o) * ratio;
    if (half == 0) {
      const int64_t i0 = static_cast<int64_t>(std::floor(pos));
      const double f = pos - static_cast<double>(i0);
      const double a = i0 <= last ? x[i0] : 0.0;
      const double b = i0 + 1 <= last ? x[i0 + 1] : a;
      out[o] = static_cast<float>(a + (b - a) * f);
    } else {
      const int64_t c = static_cast<int64_t>(roundHalfUp(pos));
      // The window is cut at the signal's ends and the divisor shrinks with it: with half 1,
      // output 0 averages x[0] and x[1] over 2.
      const int64_t from = c - half < 0 ? 0 : c - half;
      const int64_t to = c + half > last ? last : c + half;
      double sum = 0;
      for (int64_t k = from; k <= to; ++k) sum += x[k];
      out[o] = to >= from ? static_cast<float>(sum / static_cast<double>(to - from + 1)) : 0.0f;
    }
  }
}

std::span<const float> resample(std::span<const float> x, double srIn, double srOut,
                                std::vector<float>& storage) {
  if (sameRate(srIn, srOut)) return x;
  storage.resize(resampledLength(x.size(), srIn, srOut));
  resampleStretch(x, srIn, srOut, 0, storage);
  return storage;
}

}  // namespace orlenna
