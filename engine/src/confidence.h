// How sure the detector is: half from how sharply the grid stands out of the envelope, half
// from its lead over the strongest rival tempo.
#pragma once

#include "search_ladder.h"

#include <vector>

namespace orlenna {

// A rival must differ from the leader by more than this.
inline constexpr double RIVAL_DISTANCE = 0.03;
// Grid strength over the envelope mean: none of the first half at SHARP_NONE, all at
// SHARP_NONE + SHARP_RANGE (1.25 to 3.0).
inline constexpr double SHARP_NONE = 1.25;
inline constexpr double SHARP_RANGE = 1.75;
// Lead over the rival: none at 1, all at 1 + LEAD_RANGE; no rival counts as NO_RIVAL_LEAD.
inline constexpr double LEAD_RANGE = 0.8;
inline constexpr double NO_RIVAL_LEAD = 2;

double clamp01(double v);

// The raw grid score of the first finalist more than RIVAL_DISTANCE from the leader, or 0.
// Raw, because prior and alternation steer the choice but say nothing about how well the
// data tell the two tempos apart.
double rivalScore(const std::vector<ScoredTempo>& finals, const ScoredTempo& best);

double confidence(double bestRaw, double rival, double mean);

}  // namespace orlenna
