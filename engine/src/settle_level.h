// The chosen level's tempo as it is answered: measured by the full search, taken to the
// average of a beat that drifts around it, then made exact, either by the file length (a
// whole-bar loop, whose beat never drifts) or by a rounder value the measurement cannot tell
// apart from it.
#pragma once

#include "evidence.h"
#include "loop_snap.h"
#include "metrical_levels.h"

#include <optional>

namespace orlenna {

struct SettledTempo {
  ScoredTempo tempo;
  std::optional<LoopFit> loop;  // set when the file length gave the tempo
};

SettledTempo settleLevel(const Evidence& ev, double duration, const Level& level);

}  // namespace orlenna
