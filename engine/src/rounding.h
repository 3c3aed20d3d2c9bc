// Rounding to the nearest integer with halves going up, exactly (floor(x + 0.5) would
// round 0.49999999999999994 up because the addition itself rounds).
#pragma once

#include <cmath>

namespace orlenna {

inline double roundHalfUp(double x) {
  double down = std::floor(x);
  return x - down >= 0.5 ? down + 1 : down;
}

}  // namespace orlenna
