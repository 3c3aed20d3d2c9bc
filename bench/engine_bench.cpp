// Where the detector spends its time: the whole analysis of a 300 s signal at 44.1 kHz, and
// its heavy stages one by one. Run: build/engine_bench (add --benchmark_filter=... to pick).
#include <benchmark/benchmark.h>

#include "constants.h"
#include "fft.h"
#include "normalize.h"
#include "onset_envelope.h"
#include "orlenna/analyze.h"
#include "resample.h"
#include "search_ladder.h"
#include "signals.h"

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
