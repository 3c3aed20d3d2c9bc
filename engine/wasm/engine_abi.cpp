// The interface the worker script calls. The page's channels reach the engine in pieces
// through one staging buffer in this module's memory, mixed to mono and resampled as they
// arrive, so a long file never sits in the module at its original rate (and of a long one
// only the loudest stretch is kept at the working rate); the answer is one record at a fixed
// layout that the script reads field by field, with the waveform overview beside it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orlenna/analyze.h"
#include "orlenna/stream.h"

#define ORLENNA_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// Read by the worker script at these offsets; the static_asserts below pin them.
struct Reply {
  std::int32_t ok;
  std::int32_t downbeat;
  double bpm;
  double beatOffset;
  double confidence;
  std::int32_t snappedBeats;  // 0: not snapped
  std::int32_t snappedBars;
  std::int32_t alternativeCount;
  std::uint32_t errorLength;  // bytes of UTF-8
  double alternatives[3];
  std::uint32_t error;        // address of the message
  std::uint32_t overview;     // address of the overview's peaks, 32-bit floats
  std::uint32_t overviewCount;
};
static_assert(offsetof(Reply, ok) == 0 && offsetof(Reply, downbeat) == 4);
static_assert(offsetof(Reply, bpm) == 8 && offsetof(Reply, beatOffset) == 16);
static_assert(offsetof(Reply, confidence) == 24 && offsetof(Reply, snappedBeats) == 32);
static_assert(offsetof(Reply, snappedBars) == 36 && offsetof(Reply, alternativeCount) == 40);
static_assert(offsetof(Reply, errorLength) == 44 && offsetof(Reply, alternatives) == 48);
static_assert(offsetof(Reply, error) == 72 && offsetof(Reply, overview) == 76);
static_assert(offsetof(Reply, overviewCount) == 80 && sizeof(Reply) == 88);

Reply reply;
std::string message;
std::vector<float> overview;
// One plane per channel, each `stagedFrames` long, as the page holds its decoded channels.
std::vector<float> staging;
std::size_t stagedFrames = 0;
// The staged planes as frames, the order the stream takes them in.
std::vector<float> interleaved;
int channels = 1;
std::unique_ptr<orlenna::StreamingAnalysis> stream;

Reply* answer(const orlenna::StreamOutcome& outcome) {
  const orlenna::Analysis& analysis = outcome.analysis;
  reply = Reply{};
  message.clear();
  overview = outcome.overview;
  reply.overview = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(overview.data()));
  reply.overviewCount = static_cast<std::uint32_t>(overview.size());
  if (!analysis.ok()) {
    message = analysis.error;
  } else {
    const orlenna::AnalysisResult& r = *analysis.result;
    reply.ok = 1;
    reply.bpm = r.bpm;
    reply.beatOffset = r.beatOffset;
    reply.downbeat = r.downbeat;
    reply.confidence = r.confidence;
    if (r.snapped) {
      reply.snappedBeats = r.snapped->beats;
      reply.snappedBars = r.snapped->bars;
    }
    for (double alternative : r.alternatives) {
      if (reply.alternativeCount == 3) break;
      reply.alternatives[reply.alternativeCount++] = alternative;
    }
  }
  reply.error = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(message.data()));
  reply.errorLength = static_cast<std::uint32_t>(message.size());
  return &reply;
}

}  // namespace

// Starts a new signal of `channelCount` channels (1 when not given) at the given rate,
// discarding any earlier one. `expectedCount`, the number of frames the script is about to
// push, sizes what is kept once (grown piece by piece instead, it is copied over and over as
// it doubles) and lays out the overview's columns exactly.
ORLENNA_EXPORT(orlenna_begin) void orlenna_begin(double sampleRate, double expectedCount, int channelCount) {
  channels = channelCount >= 1 ? channelCount : 1;
  orlenna::StreamFormat format{sampleRate, channels, 0};
  if (expectedCount > 0 && expectedCount < 4294967296.0) {
    format.expectedFrames = static_cast<std::uint64_t>(expectedCount);
  }
  stream = std::make_unique<orlenna::StreamingAnalysis>(format);
}

// The staging buffer for the next piece of `count` frames: the planes of the channels one
// after the other, channel c from float c * count.
ORLENNA_EXPORT(orlenna_staging) float* orlenna_staging(std::uint32_t count) {
  const std::size_t need = static_cast<std::size_t>(count) * static_cast<std::size_t>(channels);
  if (staging.size() < need) staging.resize(need);
  stagedFrames = count;
  return staging.data();
}

// Takes the first `count` frames of the staged planes as the signal's next piece.
ORLENNA_EXPORT(orlenna_push) void orlenna_push(std::uint32_t count) {
  if (!stream || count > stagedFrames) return;
  if (channels == 1) {
    stream->push(staging.data(), count);
    return;
  }
  const auto n = static_cast<std::size_t>(channels);
  interleaved.resize(count * n);
  for (std::size_t c = 0; c < n; ++c) {
    const float* plane = staging.data() + c * stagedFrames;
    for (std::size_t i = 0; i < count; ++i) interleaved[i * n + c] = plane[i];
  }
  stream->push(interleaved.data(), count);
}

// Analyses the signal pushed since orlenna_begin and releases it; the record and the
// overview it points to stay valid until the next call of orlenna_finish.
ORLENNA_EXPORT(orlenna_finish) Reply* orlenna_finish(double duration) {
  if (!stream) stream = std::make_unique<orlenna::StreamingAnalysis>(orlenna::StreamFormat{0.0, 1, 0});
  staging = {};
  interleaved = {};
  const orlenna::StreamOutcome outcome = stream->finish(duration);
  stream.reset();
  return answer(outcome);
}
