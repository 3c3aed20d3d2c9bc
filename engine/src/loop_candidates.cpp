/*
 * Tries beat counts in whole bars; tempo rises with the count, so the first beyond BPM_MAX ends
 * the search.
 */
#include "loop_candidates.h"

#include "constants.h"

namespace orlenna {

std::vector<LoopCandidate> loopCandidates(double duration) {
  std::vector<LoopCandidate> out;
  for (int beats = 4; beats <= LOOP_MAX_BEATS; beats += 4) {
    const double bpm = 60.0 * beats / duration;
    if (bpm > BPM_MAX) break;
    if (bpm >= BPM_MIN) out.push_back({bpm, beats});
  }
  return out;
}

}  // namespace orlenna
