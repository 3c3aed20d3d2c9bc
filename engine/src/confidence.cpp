#include "confidence.h"

namespace orlenna {

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

}  // namespace orlenna
