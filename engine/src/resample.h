// Conversion to the working rate. Onsets need no perfect anti-aliasing: lowering the rate
// averages over a window about one output step wide, raising it interpolates linearly.
// Every output sample depends only on the input around it, so any stretch of the output can
// be made on its own, with the very same values.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orlenna {

// The signal at srOut: a view of `x` itself when the rates agree within 1 Hz (no copy),
// otherwise of `storage`, which receives the converted samples.
std::span<const float> resample(std::span<const float> x, double srIn, double srOut,
                                std::vector<float>& storage);

// Whether resample passes the signal through unchanged.
bool sameRate(double srIn, double srOut);

// Length of the converted signal for `length` input samples (rates not the same).
uint64_t resampledLength(std::size_t length, double srIn, double srOut);

// Output samples first .. first + out.size() - 1 of the conversion (rates not the same).
void resampleStretch(std::span<const float> x, double srIn, double srOut, uint64_t first,
                     std::span<float> out);

}  // namespace orlenna
