// Removes the envelope's slowly moving level: a moving average of about 2 s is subtracted,
// negatives are clipped, and the rest is scaled to unit RMS. Without this the constant
// component dominates the autocorrelation and every lag looks alike.
#pragma once

#include <span>
#include <vector>

namespace orlenna {

std::vector<float> normalize(std::span<const float> odf, double fps);

}  // namespace orlenna
