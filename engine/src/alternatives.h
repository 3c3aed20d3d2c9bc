// Other plausible tempos to offer beside the result.
#pragma once

#include "search_ladder.h"

#include <vector>

namespace orlenna {

inline constexpr std::size_t MAX_ALTERNATIVES = 3;
// An alternative differs from the result by more than this.
inline constexpr double ALTERNATIVE_DISTANCE = 0.02;

// Finalists far enough from `bpm`, in the finalists' order, rounded to 2 decimals. Two
// finalists close to each other may both appear.
std::vector<double> alternatives(const std::vector<ScoredTempo>& finals, double bpm);

}  // namespace orlenna
