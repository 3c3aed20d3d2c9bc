#include "alternatives.h"

#include "rounding.h"

#include <cmath>

namespace orlenna {

std::vector<double> alternatives(const std::vector<ScoredTempo>& finals, double bpm) {
  std::vector<double> out;
  for (const ScoredTempo& f : finals) {
    if (out.size() >= MAX_ALTERNATIVES) break;
    if (std::fabs(f.bpm - bpm) / bpm > ALTERNATIVE_DISTANCE)
      out.push_back(roundHalfUp(f.bpm * 100) / 100);
  }
  return out;
}

}  // namespace orlenna
