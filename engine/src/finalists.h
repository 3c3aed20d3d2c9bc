// From the candidate tempos to the refined finalists. Candidates are sifted cheaply first
// and only the best pass the full refinement, because only refined scores can be compared
// with each other.
#pragma once

#include "search_ladder.h"

#include <span>
#include <vector>

namespace orlenna {

// Finalists refined from the coarse list, each at least FINALIST_SPACING from the others.
inline constexpr std::size_t FINALISTS = 4;
inline constexpr double FINALIST_SPACING = 0.02;

// By score, highest first; equal scores keep their order.
void sortByScore(std::vector<ScoredTempo>& tempos);

// Prescores every candidate, then refines the best FINALISTS distinct ones; sorted.
std::vector<ScoredTempo> pickFinalists(std::span<const float> odf, double fps,
                                       std::span<const double> candidates);

// Refines the half and the double of the leader too, unless a finalist lies near them: the
// half-or-double error is the method's dominant one, and the user should learn of it from
// the confidence rather than later in a project. Sorted again afterwards.
void addHalfAndDouble(std::span<const float> odf, double fps, std::vector<ScoredTempo>& finals);

}  // namespace orlenna
