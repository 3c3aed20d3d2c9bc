// Tempo candidates from the peaks of the harmonically enhanced autocorrelation: the true
// period also peaks at its multiples while a sub-beat does not, so adding the multiples
// separates them.
#pragma once

#include <span>
#include <vector>

namespace orlenna {

// Weights of the autocorrelation at 1, 2, 3 and 4 times a lag (0.33, not 1/3).
inline constexpr double HARMONIC_WEIGHTS[4] = {1, 0.5, 0.33, 0.25};
// Peaks kept.
inline constexpr std::size_t ACF_PEAKS = 10;

// Up to ACF_PEAKS tempos in BPM, strongest first; they may lie slightly outside the range.
std::vector<double> acfCandidates(std::span<const float> odf, double fps);

}  // namespace orlenna
