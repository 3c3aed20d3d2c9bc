/*
 * Scales each tempo by every factor in LEVELS and keeps in-range products that no earlier one
 * already covers.
 */
#include "expand_octaves.h"

#include "constants.h"

#include <cmath>

namespace orlenna {

std::vector<double> expandOctaves(std::span<const double> tempos) {
  std::vector<double> out;
  for (double tempo : tempos) {
    for (double factor : LEVELS) {
      const double v = tempo * factor;
      if (v < BPM_MIN || v > BPM_MAX) continue;
      bool duplicate = false;
      // With 120 kept, 121 is dropped (1 / 121 < 0.01).
      for (double u : out) duplicate = duplicate || std::fabs(u - v) / v < OCTAVE_DUPLICATE;
      if (!duplicate) out.push_back(v);
    }
  }
  return out;
}

}  // namespace orlenna
