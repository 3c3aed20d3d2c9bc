// The first beat of the bar: the one of four that carries the most low end (the kick drum).
#pragma once

#include <span>

namespace orlenna {

inline constexpr int BEATS_PER_BAR = 4;

// 0..3: beats after the grid point at `phase` frames until the bar's first beat. An all-zero
// low envelope gives 0.
int findDownbeat(std::span<const float> low, double fps, double bpm, double phase);

}  // namespace orlenna
