// libFuzzer target: analyze on arbitrary samples, rates and durations. Besides crashes and
// sanitizer reports it stops on a broken promise of the result (range of every field) and
// on any difference between the whole signal and the same signal streamed in pieces, the
// way engine.wasm and orlenna-bpm hand it over: the resampled signals must agree bit for
// bit, and a refusal must be the same refusal. (Comparing two whole analyses of every input
// would halve the fuzzing speed for nothing the signal comparison does not already show.)
//
// Input layout: byte 0 chooses how the rest is read; then the rate, the duration and a
// repeat count; the remainder is one period of the signal, tiled to the repeat count so
// that short inputs still reach the stages behind the 1.2 s minimum.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "orlenna/analyze.h"
#include "resample.h"
#include "stream_resample.h"

namespace {

template <typename T>
T take(const uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = std::min(sizeof(T), size);
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

void check(const orlenna::Analysis& a) {
  if (!a.ok()) {
    if (a.error.empty()) broken("a failure without a message");
    return;
  }
  const orlenna::AnalysisResult& r = *a.result;
  if (!(r.bpm >= 40 && r.bpm <= 250)) broken("bpm outside 40..250");
  if (!std::isfinite(r.beatOffset)) broken("beat offset not finite");
  if (r.downbeat < 0 || r.downbeat > 3) broken("downbeat outside 0..3");
  if (!(r.confidence >= 0 && r.confidence <= 1)) broken("confidence outside 0..1");
  if (r.alternatives.size() > 3) broken("more than three alternatives");
  for (double alternative : r.alternatives)
    if (!std::isfinite(alternative)) broken("alternative not finite");
  if (r.snapped && (r.snapped->beats <= 0 || r.snapped->beats % 4 != 0 || r.snapped->bars * 4 != r.snapped->beats))
    broken("loop snap not a whole number of bars");
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const uint8_t mode = take<uint8_t>(data, size);
  // Mostly rates a decoder could deliver, sometimes any double at all.
  const uint32_t rateBits = take<uint32_t>(data, size);
  const double rawRate = take<double>(data, size);
  const double rate = (mode & 1) ? rawRate : 1000.0 + rateBits % 200000u;
  const double rawDuration = take<double>(data, size);
  const uint16_t repeats = take<uint16_t>(data, size);

  // The period: raw floats (NaN and infinity included) or 16-bit samples.
  std::vector<float> period;
  if (mode & 2) {
    for (; size >= 4;) period.push_back(take<float>(data, size));
  } else {
    for (; size >= 2;) period.push_back(take<int16_t>(data, size) / 32768.0f);
  }
  // At most 1.5 M samples (34 s at 44.1 kHz) keeps a run short enough to fuzz.
  const std::size_t cap = 1500000;
  std::vector<float> x;
  if (!period.empty()) {
    const std::size_t total = std::min(cap, period.size() * (1 + std::size_t{repeats}));
    x.reserve(total);
    while (x.size() < total) x.push_back(period[x.size() % period.size()]);
  }
  const double duration = (mode & 4) ? rawDuration : static_cast<double>(x.size()) / std::fabs(rate);

  const orlenna::Analysis whole = orlenna::analyze({x.data(), x.size(), rate, duration});
  check(whole);

  orlenna::StreamResampler stream(rate);
  const std::size_t piece = 1 + (rateBits >> 8) % 70000;
  for (std::size_t from = 0; from < x.size(); from += piece)
    stream.push(x.data() + from, std::min(piece, x.size() - from));
  stream.finish();
  const std::vector<float> y = stream.takeOutput();
  if (!whole.ok()) {
    const orlenna::Analysis streamed = orlenna::analyze({y.data(), y.size(), stream.outputRate(), duration});
    if (streamed.error != whole.error) broken("the streamed signal was refused otherwise than the whole one");
  } else {
    std::vector<float> storage;
    const std::span<const float> expected = orlenna::resample(x, rate, 22050, storage);
    if (stream.outputRate() != (expected.data() == x.data() ? rate : 22050.0) || y.size() != expected.size() ||
        std::memcmp(y.data(), expected.data(), y.size() * sizeof(float)) != 0)
      broken("the streamed signal differs from the engine's resampling of the whole");
  }
  return 0;
}
