// The interface the worker script calls. The page's signal reaches the engine in pieces
// through one staging buffer in this module's memory, resampled as it arrives, so a long
// file never sits in the module at its original rate (and of a long one only the loudest
// stretch is kept at the working rate); the answer is one record at a fixed
// layout that the script reads field by field.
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
};
static_assert(offsetof(Reply, ok) == 0 && offsetof(Reply, downbeat) == 4);
static_assert(offsetof(Reply, bpm) == 8 && offsetof(Reply, beatOffset) == 16);
static_assert(offsetof(Reply, confidence) == 24 && offsetof(Reply, snappedBeats) == 32);
static_assert(offsetof(Reply, snappedBars) == 36 && offsetof(Reply, alternativeCount) == 40);
static_assert(offsetof(Reply, errorLength) == 44 && offsetof(Reply, alternatives) == 48);
static_assert(offsetof(Reply, error) == 72 && sizeof(Reply) == 80);

Reply reply;
std::string message;
std::vector<float> staging;
std::unique_ptr<orlenna::StreamingAnalysis> stream;

Reply* answer(const orlenna::Analysis& analysis) {
  reply = Reply{};
  message.clear();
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

// Starts a new mono signal at the given rate, discarding any earlier one. `expectedCount`,
// the number of samples the script is about to push, sizes what is kept once: grown piece
// by piece instead, it is copied over and over as it doubles.
ORLENNA_EXPORT(orlenna_begin) void orlenna_begin(double sampleRate, double expectedCount) {
  orlenna::StreamFormat format{sampleRate, 1, 0};
  if (expectedCount > 0 && expectedCount < 4294967296.0) {
    format.expectedFrames = static_cast<std::uint64_t>(expectedCount);
  }
  stream = std::make_unique<orlenna::StreamingAnalysis>(format);
}

// The staging buffer for the next piece, with room for at least `count` samples.
ORLENNA_EXPORT(orlenna_staging) float* orlenna_staging(std::uint32_t count) {
  if (staging.size() < count) staging.resize(count);
  return staging.data();
}

// Takes the first `count` samples of the staging buffer as the signal's next piece.
ORLENNA_EXPORT(orlenna_push) void orlenna_push(std::uint32_t count) {
  if (stream && count <= staging.size()) stream->push(staging.data(), count);
}

// Analyses the signal pushed since orlenna_begin and releases it; the record stays valid
// until the next call of orlenna_finish.
ORLENNA_EXPORT(orlenna_finish) Reply* orlenna_finish(double duration) {
  if (!stream) stream = std::make_unique<orlenna::StreamingAnalysis>(orlenna::StreamFormat{0.0, 1, 0});
  staging = {};
  const orlenna::Analysis analysis = stream->finish(duration).analysis;
  stream.reset();
  return answer(analysis);
}
