/*
 * Running sums make each frame's local mean a single subtraction, so the cost grows with the
 * envelope's length and not with the window's.
 */
#include "normalize.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

std::vector<float> normalize(std::span<const float> odf, double fps) {
  const std::size_t n = odf.size();
  // Half-width of the moving average: one second of frames, the window spans 2 w + 1.
  const std::size_t w = static_cast<std::size_t>(std::max(1.0, roundHalfUp(fps)));
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + odf[i];

  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The window shrinks at the ends and divides by what remains: with w = 86, frame 10 averages
    // frames 0 to 96. Testing i > w keeps the unsigned subtraction from wrapping.
    const std::size_t from = i > w ? i - w : 0;
    const std::size_t to = std::min(n, i + w + 1);
    const double v = odf[i] - (prefix[to] - prefix[from]) / static_cast<double>(to - from);
    out[i] = v > 0 ? static_cast<float>(v) : 0.0f;
  }
  double squares = 0;
  for (float v : out) squares += static_cast<double>(v) * v;
  const double rms = std::sqrt(squares / static_cast<double>(n == 0 ? 1 : n));
  // An empty or silent envelope has rms 0 and is returned unscaled.
  if (rms > 0)
    for (float& v : out) v = static_cast<float>(v / rms);
  return out;
}

}  // namespace orlenna
