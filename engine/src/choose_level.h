// Which metrical level to answer with.
#pragma once

#include "metrical_levels.h"

#include <vector>

namespace orlenna {

struct LevelChoice {
  std::vector<Level> levels;  // every level examined, the chosen one first, then by plausibility
  double share = 1;           // the chosen level's share of the plausibility (softmax)
};

// A tempo range to answer within; 0 for either bound leaves that side open.
struct LevelRange {
  double min = 0, max = 0;
  bool contains(double bpm) const { return (min <= 0 || bpm >= min) && (max <= 0 || bpm <= max); }
};

// The model of level_model.h on one level's features.
double levelLogit(const Level& level);

// Weighs every level with the model and takes the most plausible one (the most plausible
// inside `range` when there is one there; the answer folded by octaves into the range
// otherwise).
LevelChoice chooseLevel(const Evidence& ev, double duration, const LevelRange& range = {});

}  // namespace orlenna
