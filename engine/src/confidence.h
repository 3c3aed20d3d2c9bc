// Limiting a confidence to its range.
#pragma once

namespace orlenna {

double clamp01(double v);

}  // namespace orlenna
