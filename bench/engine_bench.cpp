// Where the detector spends its time: the whole analysis of a 300 s signal at 44.1 kHz, and
// its heavy stages one by one. Run: build/engine_bench (add --benchmark_filter=... to pick).
#include <benchmark/benchmark.h>

#include "constants.h"
#include "fft.h"
#include "normalize.h"
#include "onset_envelope.h"
#include "orlenna/analyze.h"
#include "orlenna/stream.h"
#include "resample.h"
#include "search_ladder.h"
#include "signals.h"
#include "stream_resample.h"
#include "stretch_keeper.h"

#include <vector>

namespace {

using namespace orlenna;

const std::vector<float>& track44k() {
  static const std::vector<float> x = testsignals::kickHat(128, 300, 44100);
  return x;
}

const std::vector<float>& workingRateTrack() {
  static const std::vector<float> x = [] {
    std::vector<float> storage;
    resample(track44k(), 44100, SR, storage);
    return storage;
  }();
  return x;
}

const std::vector<float>& normalizedEnvelope() {
  static const std::vector<float> odf = [] {
    const OnsetEnvelope env = onsetEnvelope(workingRateTrack(), SR);
    return normalize(env.odf, env.fps);
  }();
  return odf;
}

void BM_Analyze300s44k(benchmark::State& state) {
  const std::vector<float>& x = track44k();
  for (auto _ : state) {
    Analysis a = analyze({x.data(), x.size(), 44100, 300});
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Analyze300s44k)->Unit(benchmark::kMillisecond);

void BM_Resample300s(benchmark::State& state) {
  std::vector<float> storage;
  for (auto _ : state) benchmark::DoNotOptimize(resample(track44k(), 44100, SR, storage).data());
}
BENCHMARK(BM_Resample300s)->Unit(benchmark::kMillisecond);

// A 300 s stereo file as a decoder hands it over, interleaved.
const std::vector<float>& stereo44k() {
  static const std::vector<float> x = [] {
    std::vector<float> out;
    for (float v : track44k()) {
      out.push_back(v);
      out.push_back(0.7f * v);
    }
    return out;
  }();
  return x;
}

// Feeding a decoded 300 s stereo file to the streaming analysis in the decoding layer's
// blocks (mix, overview, resampling, loudest-stretch keeping; the analysis itself apart).
void BM_StreamFeed300sStereo(benchmark::State& state) {
  const std::vector<float>& x = stereo44k();
  const std::size_t frames = x.size() / 2, block = 32768;
  for (auto _ : state) {
    StreamingAnalysis stream({44100, 2, frames});
    for (std::size_t from = 0; from < frames; from += block)
      stream.push(x.data() + 2 * from, std::min(block, frames - from));
    benchmark::DoNotOptimize(stream.frames());
  }
}
BENCHMARK(BM_StreamFeed300sStereo)->Unit(benchmark::kMillisecond);

// The same work as orlenna-bpm did it before the streaming analysis: 65536-frame blocks
// mixed, resampled and kept, without the overview.
void BM_PreviousFeed300sStereo(benchmark::State& state) {
  const std::vector<float>& x = stereo44k();
  const std::size_t frames = x.size() / 2, block = 65536;
  std::vector<float> mono(block);
  for (auto _ : state) {
    StreamResampler resampler(44100);
    StretchKeeper keeper;
    keeper.reserve(static_cast<std::size_t>(frames * (SR / 44100)) + 1);
    for (std::size_t from = 0; from < frames; from += block) {
      const std::size_t n = std::min(block, frames - from);
      const float* in = x.data() + 2 * from;
      for (std::size_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        sum += in[2 * i];
        sum += in[2 * i + 1];
        mono[i] = sum / 2.0f;
      }
      resampler.push(mono.data(), n);
      resampler.drainTo(keeper);
    }
    benchmark::DoNotOptimize(keeper.length());
  }
}
BENCHMARK(BM_PreviousFeed300sStereo)->Unit(benchmark::kMillisecond);

void BM_FftForward1024(benchmark::State& state) {
  const FFT fft(FFT_N);
  std::vector<double> re(FFT_N), im(FFT_N);
  for (auto _ : state) {
    for (int i = 0; i < FFT_N; ++i) {
      re[i] = track44k()[i + 100000];
      im[i] = 0;
    }
    fft.forward(re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
}
BENCHMARK(BM_FftForward1024);

void BM_OnsetEnvelope300s(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(onsetEnvelope(workingRateTrack(), SR));
}
BENCHMARK(BM_OnsetEnvelope300s)->Unit(benchmark::kMillisecond);

void BM_Prescore(benchmark::State& state) {
  const double fps = SR / HOP;
  for (auto _ : state) benchmark::DoNotOptimize(prescore(normalizedEnvelope(), fps, 127));
}
BENCHMARK(BM_Prescore)->Unit(benchmark::kMillisecond);

void BM_Refine(benchmark::State& state) {
  const double fps = SR / HOP;
  for (auto _ : state) benchmark::DoNotOptimize(refine(normalizedEnvelope(), fps, 127));
}
BENCHMARK(BM_Refine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
