#include "confidence.h"

#include <cmath>

namespace orlenna {

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

double rivalScore(const std::vector<ScoredTempo>& finals, const ScoredTempo& best) {
  for (const ScoredTempo& f : finals)
    if (std::fabs(f.bpm - best.bpm) / best.bpm > RIVAL_DISTANCE) return f.raw;
  return 0;
}

double confidence(double bestRaw, double rival, double mean) {
  const double sharp = bestRaw / mean;
  const double ratio = rival > 0 ? bestRaw / rival : NO_RIVAL_LEAD;
  return clamp01(0.5 * clamp01((sharp - SHARP_NONE) / SHARP_RANGE) +
                 0.5 * clamp01((ratio - 1) / LEAD_RANGE));
}

}  // namespace orlenna
