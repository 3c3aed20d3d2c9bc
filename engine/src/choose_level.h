// Which metrical level to answer with, how sure that choice is, and what else to offer.
#pragma once

#include "metrical_levels.h"

#include <optional>
#include <span>
#include <vector>

namespace orlenna {

// Segment length in seconds of the phase-free score that the steadiness compares with.
inline constexpr double STEADINESS_SEGMENT = 4;
// A steadiness up to STEADY_NONE says nothing of a beat (random onsets reach 0.25 to 0.6),
// one from STEADY_FULL says the beat is there (most music: its median is near 0.97).
inline constexpr double STEADY_NONE = 0.5;
inline constexpr double STEADY_FULL = 0.9;

struct LevelChoice {
  ScoredTempo best;           // the chosen level, measured by the full search
  std::vector<Level> levels;  // every level examined, most plausible first
  double share = 1;           // the chosen level's share of the plausibility (softmax)
};

// A tempo range to answer within; 0 for either bound leaves that side open.
struct LevelRange {
  double min = 0, max = 0;
  bool contains(double bpm) const { return (min <= 0 || bpm >= min) && (max <= 0 || bpm <= max); }
};

// Weighs every level with the model of level_model.h and takes the most plausible one (the
// most plausible inside `range` when there is one there; the answer folded by octaves into
// the range otherwise).
LevelChoice chooseLevel(const Evidence& ev, double duration, const LevelRange& range = {});

// 0..1 from the chosen level's share, how far its grid stands out of the envelope (raw
// over the envelope mean), how steady that grid is (gridSteadiness), whether the file length
// fitted it exactly and whether it is the strongest grid too (the plain grid search agrees).
double levelConfidence(double share, double raw, double mean, double steadiness, bool snapped,
                       bool strongest);

// The grid's score over the whole stretch at one phase over its score when every 4 s may
// choose its own phase: about 1 for a steady beat, far less for onsets without a tempo, whose
// every stretch fits a grid of its own.
double gridSteadiness(std::span<const float> odf, double fps, const ScoredTempo& tempo);

// Up to MAX_ALTERNATIVES other levels, most plausible first, each more than
// ALTERNATIVE_DISTANCE from `bpm`, rounded to 2 decimals; `strongest` (the strongest grid,
// which the plain grid search would have answered) among them whenever it is far enough.
std::vector<double> levelAlternatives(const std::vector<Level>& levels, double bpm,
                                      double strongest);

}  // namespace orlenna
