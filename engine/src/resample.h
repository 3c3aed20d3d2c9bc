// Conversion to the working rate. Onsets need no perfect anti-aliasing: lowering the rate
// averages over a window about one output step wide, raising it interpolates linearly.
#pragma once

#include <span>
#include <vector>

namespace orlenna {

// The signal at srOut: a view of `x` itself when the rates agree within 1 Hz (no copy),
// otherwise of `storage`, which receives the converted samples.
std::span<const float> resample(std::span<const float> x, double srIn, double srOut,
                                std::vector<float>& storage);

}  // namespace orlenna
