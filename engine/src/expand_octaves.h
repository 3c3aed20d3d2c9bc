// Autocorrelation finds the lattice of the metre reliably, but not the level a listener
// calls the beat; every candidate is therefore multiplied by the metrically meaningful
// LEVELS and the grid score chooses among them later.
#pragma once

#include <span>
#include <vector>

namespace orlenna {

// Two tempos closer than this (relative to the newer one) count as the same.
inline constexpr double OCTAVE_DUPLICATE = 0.01;

// Distinct tempos within BPM_MIN..BPM_MAX, in order of first appearance.
std::vector<double> expandOctaves(std::span<const double> tempos);

}  // namespace orlenna
