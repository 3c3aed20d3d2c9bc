// The streaming analysis: each pushed block is mixed to mono a few thousand frames at a time,
// added to the overview, resampled to the working rate, and handed to the keeper of the
// loudest stretch; finish() analyses that stretch as analyze would the whole signal.
#include <algorithm>
#include <limits>
#include <vector>

#include "constants.h"
#include "input_refusals.h"
#include "orlenna/stream.h"
#include "overview.h"
#include "stream_resample.h"
#include "stretch_keeper.h"

namespace orlenna {

namespace {
// Frames mixed at a time: the only buffer whose size depends on what is pushed.
constexpr std::size_t MIX_FRAMES = 16384;
}  // namespace

struct StreamingAnalysis::State {
  explicit State(const StreamFormat& f)
      : format(f), resampler(f.channels >= 1 ? f.sampleRate : 0.0), overview(f.expectedFrames) {
    if (f.expectedFrames > 0 && !resampler.refused()) {
      // From a header, which may lie: the keeper caps what it sets aside.
      const double expected =
          std::min(1e9, static_cast<double>(f.expectedFrames) * (SR / f.sampleRate));
      keeper.reserve(static_cast<std::size_t>(expected) + 1);
    }
    mono.resize(MIX_FRAMES);
  }

  StreamFormat format;
  StreamResampler resampler;
  StretchKeeper keeper;
  Overview overview;
  std::vector<float> mono;
  std::uint64_t frames = 0;
  bool finished = false;
};

StreamingAnalysis::StreamingAnalysis(const StreamFormat& format)
    : state_(std::make_unique<State>(format)) {}
StreamingAnalysis::~StreamingAnalysis() = default;
StreamingAnalysis::StreamingAnalysis(StreamingAnalysis&&) noexcept = default;
StreamingAnalysis& StreamingAnalysis::operator=(StreamingAnalysis&&) noexcept = default;

void StreamingAnalysis::push(const float* interleaved, std::size_t frames) {
  State& s = *state_;
  const int channels = s.format.channels;
  if (s.finished || channels < 1) return;
  s.frames += frames;
  // A refused rate keeps nothing; the overview of such a file is never shown either.
  if (s.resampler.refused()) return;
  while (frames > 0) {
    const std::size_t take = std::min(frames, MIX_FRAMES);
    mixToMono(interleaved, take, channels, s.mono.data());
    s.overview.add(s.mono.data(), take);
    s.resampler.push(s.mono.data(), take);
    s.resampler.drainTo(s.keeper);
    interleaved += take * static_cast<std::size_t>(channels);
    frames -= take;
  }
}

std::uint64_t StreamingAnalysis::frames() const { return state_->frames; }

double StreamingAnalysis::progress() const {
  const State& s = *state_;
  if (s.format.expectedFrames == 0) return -1;
  return std::min(1.0, static_cast<double>(s.frames) / static_cast<double>(s.format.expectedFrames));
}

StreamOutcome StreamingAnalysis::finish(std::optional<double> duration, const TempoRange& range) {
  State& s = *state_;
  StreamOutcome out;
  out.frames = s.frames;
  out.duration = duration ? *duration
                 : s.format.sampleRate > 0 ? static_cast<double>(s.frames) / s.format.sampleRate
                                           : 0.0;
  if (s.finished) {
    out.analysis.error = "Analysis already finished";
    return out;
  }
  s.finished = true;
  if (s.format.channels < 1) {
    out.analysis.error = "File holds no audio";
    return out;
  }
  // Refused before any work, as the page refuses such a file before it reaches the engine.
  if (out.duration < SHORTEST_FILE) {
    out.analysis.error = TOO_SHORT;
    return out;
  }
  s.resampler.finish();
  if (s.resampler.refused() || s.resampler.sawInvalidSample()) {
    // The engine words the refusal from the rate, or from the one invalid sample kept.
    if (!s.resampler.refused()) out.overview = s.overview.columns();
    std::vector<float> samples = s.resampler.takeOutput();
    out.analysis = analyze({samples.data(), samples.size(), s.resampler.outputRate(), out.duration}, range);
    return out;
  }
  s.resampler.drainTo(s.keeper);
  out.overview = s.overview.columns();
  const std::size_t start = s.keeper.start();
  const std::uint64_t length = s.keeper.length();
  std::vector<float> stretch = s.keeper.takeStretch();
  out.analysis = analyzeStretch({stretch.data(), stretch.size(), start, length, out.duration}, range);
  return out;
}

}  // namespace orlenna
