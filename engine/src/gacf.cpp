/*
 * Transforms the padded signal, gives each bin the square root of its magnitude and zero phase,
 * and transforms back to values over lag.
 */
#include "gacf.h"

#include "fft.h"

#include <cmath>

namespace orlenna {

std::vector<double> gacf(std::span<const float> signal, std::size_t maxLag) {
  const std::size_t length = signal.size();
  std::size_t n = 1;
  while (n < 2 * length || n < 2) n *= 2;  // zero padding to twice the length: no wrap-around
  const FFT fft(static_cast<int>(n));
  std::vector<double> re(n, 0.0), im(n, 0.0);
  for (std::size_t i = 0; i < length; ++i) re[i] = signal[i];
  fft.forward(re.data(), im.data());
  for (std::size_t i = 0; i < n; ++i) {
    re[i] = std::sqrt(std::sqrt(re[i] * re[i] + im[i] * im[i]));
    im[i] = 0;
  }
  fft.inverse(re.data(), im.data());
  std::vector<double> out(maxLag + 1, 0.0);
  // Lags from the signal's length on overlap nothing and stay 0, so the divisor never falls below
  // 1.
  for (std::size_t lag = 0; lag <= maxLag && lag < length && lag < n; ++lag)
    out[lag] = re[lag] / static_cast<double>(length - lag);
  return out;
}

}  // namespace orlenna
