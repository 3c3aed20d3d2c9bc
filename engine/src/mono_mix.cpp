#include <cmath>
#include <cstddef>

#include "input_refusals.h"
#include "orlenna/stream.h"

namespace orlenna {

namespace {

// A frame whose float sum overflowed: summed again in doubles, where no sum of floats can
// overflow, and divided before rounding to a float, which then cannot overflow either. A
// frame holding a NaN or an infinity stays invalid.
void remixOverflowed(const float* interleaved, std::size_t frames, int channels, float* mono) {
  if (allFinite(mono, frames)) return;  // the usual case, checked a vector at a time
  for (std::size_t i = 0; i < frames; ++i) {
    if (std::isfinite(mono[i])) continue;
    const float* frame = interleaved + i * static_cast<std::size_t>(channels);
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += frame[c];
    mono[i] = static_cast<float>(sum / channels);
  }
}

}  // namespace

void mixToMono(const float* interleaved, std::size_t frames, int channels, float* mono) {
  if (channels == 1) {
    // As the page's mix, which adds the one channel to zero: a -0 comes out as +0.
    for (std::size_t i = 0; i < frames; ++i) mono[i] = 0.0f + interleaved[i];
    return;
  }
  if (channels == 2) {
    // The common case, with the channel loop unrolled; the same additions in the same order.
    for (std::size_t i = 0; i < frames; ++i) {
      float sum = 0.0f;
      sum += interleaved[2 * i];
      sum += interleaved[2 * i + 1];
      mono[i] = sum / 2.0f;
    }
  } else {
    for (std::size_t i = 0; i < frames; ++i) {
      const float* frame = interleaved + i * static_cast<std::size_t>(channels);
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += frame[c];
      mono[i] = sum / static_cast<float>(channels);
    }
  }
  remixOverflowed(interleaved, frames, channels, mono);
}

}  // namespace orlenna
