// The tempos at which a file holds a whole number of 4/4 bars. For exported loops and stems
// such a tempo is exact, not an approximation.
#pragma once

#include <vector>

namespace orlenna {

struct LoopCandidate {
  double bpm = 0;
  int beats = 0;
};

// Most beats tried: a 90 s file at 250 BPM holds 375, so this is never the limit in use.
inline constexpr int LOOP_MAX_BEATS = 4096;

// In ascending tempo, within BPM_MIN..BPM_MAX.
std::vector<LoopCandidate> loopCandidates(double duration);

}  // namespace orlenna
