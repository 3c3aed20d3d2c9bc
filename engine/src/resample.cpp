#include "resample.h"

#include "rounding.h"

#include <cmath>
#include <cstdint>

namespace orlenna {

std::span<const float> resample(std::span<const float> x, double srIn, double srOut,
                                std::vector<float>& storage) {
  if (std::fabs(srIn - srOut) < 1) return x;
  const double ratio = srIn / srOut;
  const double length = static_cast<double>(x.size());
  const double wanted = std::floor(length / ratio);
  const std::size_t n = wanted > 0 ? static_cast<std::size_t>(wanted) : 0;
  const int64_t half = ratio > 1.5 ? static_cast<int64_t>(std::floor(ratio / 2)) : 0;
  const int64_t last = static_cast<int64_t>(x.size()) - 1;
  storage.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double pos = static_cast<double>(i) * ratio;
    if (half == 0) {
      const int64_t i0 = static_cast<int64_t>(std::floor(pos));
      const double f = pos - static_cast<double>(i0);
      const double a = i0 <= last ? x[i0] : 0.0;
      const double b = i0 + 1 <= last ? x[i0 + 1] : a;
      storage[i] = static_cast<float>(a + (b - a) * f);
    } else {
      const int64_t c = static_cast<int64_t>(roundHalfUp(pos));
      const int64_t from = c - half < 0 ? 0 : c - half;
      const int64_t to = c + half > last ? last : c + half;
      double sum = 0;
      for (int64_t k = from; k <= to; ++k) sum += x[k];
      storage[i] = to >= from ? static_cast<float>(sum / static_cast<double>(to - from + 1)) : 0.0f;
    }
  }
  return storage;
}

}  // namespace orlenna
