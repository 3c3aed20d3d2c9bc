// Settling on a rounder tempo that the measurement cannot tell apart from the measured one.
// The grid cannot be moved by less than one frame across the analysed stretch, so digits
// beyond that claim an accuracy that does not exist, and whole tempos are far more common.
#pragma once

#include "search_ladder.h"

#include <span>

namespace orlenna {

// The rounded tempo must keep this share of the measured raw score: a shift within the
// error cannot collapse the grid, and if it does the measured value is safer.
inline constexpr double ROUNDED_MIN_RAW = 0.9;

// The coarsest of ROUND_TO within the resolution, if its grid holds; otherwise `best`.
ScoredTempo roundTempo(std::span<const float> odf, double fps, const ScoredTempo& best);

}  // namespace orlenna
