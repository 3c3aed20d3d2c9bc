// The detector's fixed parameters, shared by every stage.
#pragma once

#include <array>
#include <cstddef>

#include "orlenna/stream.h"  // SHORTEST_FILE

namespace orlenna {

// Working sample rate in Hz; onsets live below 11 kHz, so more would only cost time.
inline constexpr double SR = 22050;
// Frame length and transform size of the short-time spectrum, in samples.
inline constexpr int FFT_N = 1024;
// Hop between frames in samples: SR / HOP = 86.1328125 envelope frames per second.
inline constexpr int HOP = 256;
// The tempo range in beats per minute; nothing outside it is ever returned.
inline constexpr double BPM_MIN = 40;
inline constexpr double BPM_MAX = 250;
// Seconds actually analysed; a longer signal is cut to its loudest stretch of this length.
inline constexpr int MAX_ANALYSIS = 300;
// Longest file, in seconds, for which a whole-number-of-bars fit is tried: beyond it such a
// fit is a coincidence rather than a loop.
inline constexpr double LOOP_MAX_DUR = 90;
// Ratios between a beat level and its half-beat, triplet and bar levels, in the order tried.
inline constexpr std::array<double, 7> LEVELS = {1, 0.5, 2, 2.0 / 3, 1.5, 1.0 / 3, 3};
// How far below the leader's score a grid on another metrical level may fall and still win
// through an exact whole-bar fit (set by trial runs).
inline constexpr double LOOP_LEVEL_MIN = 0.7;
// Granularities of the rounded tempo, coarsest first.
inline constexpr std::array<double, 3> ROUND_TO = {1, 0.5, 0.1};

// Shortest signal worth analysing: the shortest file, at the working rate.
inline constexpr std::size_t MIN_SAMPLES = static_cast<std::size_t>(SHORTEST_FILE * SR + 0.5);
// Longest analysed stretch in samples at the working rate.
inline constexpr std::size_t MAX_SAMPLES = static_cast<std::size_t>(MAX_ANALYSIS) * 22050;

}  // namespace orlenna
