// Taking the tempo from the file length. An exported loop holds a whole number of bars, and
// that tempo is exact where the measurement is only close.
#pragma once

#include "search_ladder.h"

#include <optional>
#include <span>

namespace orlenna {

// The same metrical level, or a related one, within this relative distance (inclusive).
inline constexpr double LOOP_LEVEL_TOLERANCE = 0.025;
// Smallest relative tempo tolerance; the file length may allow a wider one (one frame).
inline constexpr double LOOP_MIN_TOLERANCE = 0.002;
// Files shorter than this are free: too short for the autocorrelation to have a say, their
// whole-bar tempos need not be related to the measured one (they still need the score).
inline constexpr double LOOP_FREE_DUR = 8;
// Share of the leader's score a whole-bar tempo on the leader's own level must reach. The
// bar is almost 1 because the continuous search always finds a maximum a hair above the
// discrete whole-bar tempo, although the latter is the exact answer.
inline constexpr double LOOP_SAME_LEVEL_MIN = 0.97;
// Share of the leader's score a whole-bar tempo within the tolerance must still reach. A
// file that merely happens to be nearly whole bars long (a minute of a song cut anywhere)
// loses most of its grid when forced onto them, where an exported loop keeps it: on the
// development corpus loops keep 0.83 or more, such files 0.75 or less.
inline constexpr double LOOP_WITHIN_MIN = 0.8;

struct LoopFit {
  ScoredTempo tempo;
  int beats = 0;
};

// The best whole-bar tempo that passes, for a file of `duration` seconds in
// (0, LOOP_MAX_DUR]; nothing otherwise. With `keepLevel`, only whole-bar tempos on the
// leader's own level are considered: the metrical level has been chosen already, and a
// higher score on another level is what that choice weighed and set aside.
std::optional<LoopFit> snapToLoop(std::span<const float> odf, double fps, double duration,
                                  const ScoredTempo& best, bool keepLevel = false);

}  // namespace orlenna
