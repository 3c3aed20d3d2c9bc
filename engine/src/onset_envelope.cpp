#include "onset_envelope.h"

#include "constants.h"
#include "elementary.h"
#include "log_filterbank.h"
#include "real_fft.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orlenna {
namespace {

// Periodic Hann window (divided by FFT_N, not FFT_N - 1: the last value is not 0).
std::vector<float> hannWindow() {
  std::vector<float> win(FFT_N);
  for (int i = 0; i < FFT_N; ++i)
    win[i] = static_cast<float>(0.5 - 0.5 * portable::cos(2 * std::numbers::pi * i / FFT_N));
  return win;
}

// Weighted magnitude (not power) of each band, compressed logarithmically.
void bandValues(const std::vector<BandFilter>& filters, const double* magnitude, float* out) {
  for (std::size_t b = 0; b < filters.size(); ++b) {
    const BandFilter& band = filters[b];
    const double* m = magnitude + band.start;
    double s = 0;
    for (std::size_t k = 0; k < band.w.size(); ++k) s += band.w[k] * m[k];
    out[b] = static_cast<float>(portable::ln(1 + BAND_COMPRESSION * s));
  }
}

// The band values of one frame (samples beyond `available` read as 0). Out of line on
// purpose: a web view's compiler swaps in optimised code for a function only when it is
// next called, so the per-frame work must be a call of its own to stop running on the
// baseline code after the first few frames of a long envelope.
[[gnu::noinline]] void frameBands(const RealFFT& fft, const float* samples, std::size_t available,
                                  const float* win, const std::vector<BandFilter>& filters,
                                  int topBin, double* even, double* odd, double* re, double* im,
                                  double* magnitude, float* out) {
  const uint32_t* order = fft.halfOrder().data();
  const std::size_t pairs = available / 2;
  for (std::size_t m = 0; m < pairs; ++m) {
    even[order[m]] = static_cast<double>(samples[2 * m]) * win[2 * m];
    odd[order[m]] = static_cast<double>(samples[2 * m + 1]) * win[2 * m + 1];
  }
  for (std::size_t m = pairs; m < static_cast<std::size_t>(FFT_N / 2); ++m) {
    const std::size_t t = 2 * m;
    even[order[m]] = t < available ? static_cast<double>(samples[t]) * win[t] : 0;
    odd[order[m]] = 0;
  }
  fft.forward(even, odd, topBin + 1, re, im);
  for (int k = 1; k <= topBin; ++k) magnitude[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
  bandValues(filters, magnitude, out);
}

}  // namespace

std::size_t envelopeFrames(std::size_t length) {
  if (length < static_cast<std::size_t>(FFT_N)) return 1;
  return (length - FFT_N) / HOP + 1;
}

OnsetEnvelope onsetEnvelope(std::span<const float> x, double sr) {
  const RealFFT fft(FFT_N);
  const std::vector<float> win = hannWindow();
  const std::vector<BandFilter> filters =
      logFilterbank(FFT_N, sr, BANDS_PER_OCTAVE, BAND_MIN_HZ, std::min(BAND_MAX_HZ, sr / 2 - 100));
  const int nb = static_cast<int>(filters.size());
  int lowCount = 0;
  while (lowCount < nb && filters[lowCount].hz < LOW_BAND_HZ) ++lowCount;
  int midEnd = lowCount;
  while (midEnd < nb && filters[midEnd].hz < MID_BAND_HZ) ++midEnd;
  int chromaStart = lowCount;
  while (chromaStart < midEnd && filters[chromaStart].hz < CHROMA_LOW_HZ) ++chromaStart;
  // Each band's pitch class from its centre: where bins are wider than a semitone, bands
  // were merged away, so a band's index says nothing of its pitch.
  std::vector<int> pitchClass(nb, 0);
  for (int b = chromaStart; b < midEnd; ++b) {
    const double semitones = roundHalfUp(CHROMA_BINS * portable::ln(filters[b].hz / 440) / portable::ln(2));
    pitchClass[b] = static_cast<int>(semitones - CHROMA_BINS * std::floor(semitones / CHROMA_BINS));
  }
  // Only bins up to the top band's upper edge are ever read.
  int topBin = 0;
  for (const BandFilter& band : filters)
    topBin = std::max(topBin, band.start + static_cast<int>(band.w.size()) - 1);

  const std::size_t frames = envelopeFrames(x.size());
  OnsetEnvelope env;
  env.odf.assign(frames, 0.0f);
  env.low.assign(frames, 0.0f);
  env.mid.assign(frames, 0.0f);
  env.chroma.assign(frames * CHROMA_BINS, 0.0f);
  env.fps = sr / HOP;

  std::vector<double> even(FFT_N / 2), odd(FFT_N / 2), re(topBin + 1), im(topBin + 1),
      magnitude(topBin + 1);
  std::vector<float> cur(nb), prev(nb);
  for (std::size_t fr = 0; fr < frames; ++fr) {
    const std::size_t first = fr * HOP;
    const std::size_t available = first < x.size() ? std::min<std::size_t>(FFT_N, x.size() - first) : 0;
    frameBands(fft, x.data() + std::min(first, x.size()), available, win.data(), filters, topBin,
               even.data(), odd.data(), re.data(), im.data(), magnitude.data(), cur.data());
    float* pitch = env.chroma.data() + fr * CHROMA_BINS;
    for (int b = chromaStart; b < midEnd; ++b) pitch[pitchClass[b]] += cur[b];

    if (fr > 0) {
      double sum = 0, lowSum = 0, midSum = 0;
      for (int b = 0; b < nb; ++b) {
        float m = prev[b];
        if (b > 0) m = std::max(m, prev[b - 1]);
        if (b + 1 < nb) m = std::max(m, prev[b + 1]);
        const double d = static_cast<double>(cur[b]) - m;
        if (d > 0) {
          sum += d;
          if (b < lowCount) {
            lowSum += d;
          } else if (b < midEnd) {
            midSum += d;
          }
        }
      }
      env.odf[fr] = static_cast<float>(sum);
      env.low[fr] = static_cast<float>(lowSum);
      env.mid[fr] = static_cast<float>(midSum);
    }
    std::swap(cur, prev);
  }
  return env;
}

}  // namespace orlenna
