// The tempo detector fed as a file is decoded: begin with the rate and the channel count,
// push blocks of interleaved samples, finish with the answer and the waveform overview.
// Nothing grows with the file's length or its channel count, so hours of audio, or a file
// of a thousand channels, are analysed in a few tens of megabytes. The answer is the one
// `analyze` gives for the whole signal mixed to mono, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orlenna/analyze.h"
#include "orlenna/tempo_range.h"

namespace orlenna {

// Columns of the waveform overview the page draws.
inline constexpr std::size_t OVERVIEW_COLUMNS = 1600;
// Files shorter than this hold too few beats to measure a tempo: the page and finish() refuse
// them with "File is too short to detect a tempo" before any analysis.
inline constexpr double SHORTEST_FILE = 1.2;  // seconds

struct StreamFormat {
  double sampleRate = 0;  // Hz of the pushed samples
  int channels = 0;       // samples per frame, interleaved
  // Frames the source announces (a file's header), 0 when unknown. Only progress() and the
  // overview use it: the overview's columns are exactly the page's when the count is right,
  // and within a few samples of them otherwise.
  std::uint64_t expectedFrames = 0;
};

struct StreamOutcome {
  Analysis analysis;            // the result, or the message of why there is none
  // OVERVIEW_COLUMNS peaks of the mono mix: the largest absolute sample of each of that many
  // equal stretches of the file, as the page's peakEnvelope computes them. Empty when the
  // format was refused.
  std::vector<float> overview;
  std::uint64_t frames = 0;     // frames pushed in all
  double duration = 0;          // seconds: frames / sampleRate, or the duration given to finish
};

class StreamingAnalysis {
 public:
  explicit StreamingAnalysis(const StreamFormat& format);
  ~StreamingAnalysis();
  StreamingAnalysis(StreamingAnalysis&&) noexcept;
  StreamingAnalysis& operator=(StreamingAnalysis&&) noexcept;
  StreamingAnalysis(const StreamingAnalysis&) = delete;
  StreamingAnalysis& operator=(const StreamingAnalysis&) = delete;

  // Appends `frames` whole frames: frames * channels samples, channel 0 first in each frame.
  // Blocks of any size; the memory used does not depend on it.
  void push(const float* interleaved, std::size_t frames);

  std::uint64_t frames() const;
  // Share of the announced frames pushed so far, 0..1; -1 when none were announced.
  double progress() const;

  // Analyses what was pushed: `analyze`'s answer for the whole mono mix, with its refusals
  // (rate, invalid samples, too few samples). Called once; push() may not follow. `duration`
  // replaces frames / sampleRate when the caller knows better (the page passes its decoder's).
  // With a range, the answer is the plausible tempo inside it (see TempoRange).
  StreamOutcome finish(std::optional<double> duration = std::nullopt, const TempoRange& range = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Channels mixed to mono as the page does: summed in 32-bit floats, channel 0 first, then
// divided by the channel count. A frame whose float sum overflows although every sample is
// finite (stereo near +-3e38) is summed in doubles instead and then divided, so that loud
// material is never mistaken for invalid samples. The page's monoMix follows the same rule.
void mixToMono(const float* interleaved, std::size_t frames, int channels, float* mono);

}  // namespace orlenna
