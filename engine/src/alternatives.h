// Other plausible tempos to offer beside the result.
#pragma once

#include "metrical_levels.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace orlenna {

inline constexpr std::size_t MAX_ALTERNATIVES = 3;
// An alternative differs from the result by more than this.
inline constexpr double ALTERNATIVE_DISTANCE = 0.02;

// Up to MAX_ALTERNATIVES other levels, most plausible first, each more than
// ALTERNATIVE_DISTANCE from `bpm`; `strongest` (the strongest grid, which the plain grid
// search would have answered) among them whenever it is far enough.
std::vector<double> levelAlternatives(const std::vector<Level>& levels, double bpm, double strongest);

// The alternatives as they are offered: rounded the way the answer is, to 2 decimals. A
// relative of the answer (half, double, ...) is that exact multiple of it, so 2 x 120 is 240
// and not the 240.01 its own grid found; a loop's relatives stay exact, the rest go through
// the same rounding step as the answer.
std::vector<double> roundAlternatives(std::span<const float> odf, double fps, const ScoredTempo& answer,
                                      bool snapped, const std::vector<double>& alternatives);

}  // namespace orlenna
