#include "round_tempo.h"

#include "constants.h"
#include "rounding.h"

#include <cmath>

namespace orlenna {

ScoredTempo roundTempo(std::span<const float> odf, double fps, const ScoredTempo& best) {
  const double frames = static_cast<double>(odf.size());
  // best.bpm divided by the number of frames, written as the tempo step of one frame over
  // the stretch's length in seconds.
  const double resolution = best.bpm / (fps * (frames / fps));
  for (double q : ROUND_TO) {
    // Three decimals turn 1201 x 0.1 = 120.10000000000001 into 120.1.
    const double nice = roundHalfUp(roundHalfUp(best.bpm / q) * q * 1000) / 1000;
    if (nice < BPM_MIN || nice > BPM_MAX || std::fabs(nice - best.bpm) > resolution) continue;
    const ScoredTempo rounded = fullScore(odf, fps, nice, best.alt);
    return rounded.raw >= ROUNDED_MIN_RAW * best.raw ? rounded : best;
  }
  return best;
}

}  // namespace orlenna
