// The tempo detector's public interface: one pure call from a mono signal to a tempo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlenna {

// A tempo taken from the file length: the file holds exactly `beats` beats (a multiple of 4).
struct LoopSnap {
  int beats = 0;
  int bars = 0;
};

struct AnalysisResult {
  double bpm = 0;          // 40..250, not rounded for display
  double beatOffset = 0;   // seconds from the file start to one beat of the grid
  int downbeat = 0;        // 0..3: beats after `beatOffset` until the first beat of a bar
  double confidence = 0;   // 0..1
  std::optional<LoopSnap> snapped;
  std::vector<double> alternatives;  // at most 3, strongest first, 2 decimals
};

struct AnalysisInput {
  const float* samples = nullptr;  // mono
  std::size_t count = 0;
  double sampleRate = 0;           // Hz
  double duration = 0;             // seconds, as the decoder reported it
};

// Either a result or the message of why there is none. Failures are values, never exceptions.
struct Analysis {
  std::optional<AnalysisResult> result;
  std::string error;  // empty when `result` is set
  bool ok() const { return result.has_value(); }
};

Analysis analyze(const AnalysisInput& input);

// A signal already at the working rate (22050 Hz) and already cut by the caller to the
// stretch analyze would pick (StretchKeeper does this while the signal streams in, so a long
// file is never held whole): the answer is analyze's for the whole signal.
struct StretchInput {
  const float* samples = nullptr;  // the stretch, mono, at 22050 Hz
  std::size_t count = 0;
  std::size_t start = 0;           // its first sample's index in the whole signal
  std::uint64_t length = 0;        // the whole signal's length in samples
  double duration = 0;             // seconds, as the decoder reported it
};

Analysis analyzeStretch(const StretchInput& input);

}  // namespace orlenna
