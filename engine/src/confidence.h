// How sure the detector is of its answer, from 0 to 1.
#pragma once

#include "evidence.h"
#include "metrical_levels.h"
#include "settle_level.h"

#include <array>
#include <span>

namespace orlenna {

// A steadiness up to STEADY_NONE says nothing of a beat (random onsets reach 0.5 to 0.75,
// and the regression, which also weighs the steadiness, leaves them below 0.15), one from
// STEADY_FULL says the beat is there (most music: its median is near 0.97).
inline constexpr double STEADY_NONE = 0.5;
inline constexpr double STEADY_FULL = 0.9;

// A level needs a few beats to be counted: up to BEATS_NONE beats of the answer in the
// analysed audio say nothing of it (three kicks fit 60, 120 and 240 alike), from BEATS_FULL
// they say as much as the regression does (every piece it learns from has two bars or more).
inline constexpr double BEATS_NONE = 2;
inline constexpr double BEATS_FULL = 6;

// What the confidence is computed from, measured on the answer itself (after the loop fit or
// the rounding): the trainer fits the model on exactly these values (bench/level_model).
struct ConfidenceInputs {
  double share = 1;       // the chosen level's share of the plausibility
  double sharpness = 0;   // ln of how far its grid stands out of the envelope (raw / mean)
  double steadiness = 0;  // gridSteadiness of the answer
  bool snapped = false;   // the file length fitted it exactly
  bool strongest = false; // it is the strongest grid too: the plain grid search agrees
  // The second view on the chosen level (metrical_levels.h): how many of the accents and of
  // the kicks fall on its grid, and how many octaves it lies from 120.
  double accentGrid = 0, kickGrid = 0, octave = 0;
  // Its grid score against the best level's, and its onsets per beat (both as the level
  // features have them): a beat that is also the strongest grid and is played, not implied.
  double score = 0, density = 0;
  double beats = 0;  // beats of the answer in the analysed audio
};

// The regression's inputs in the order of CONFIDENCE_WEIGHTS (level_model.h): a constant,
// ln(share / (1 - share)), sharpness, snapped, strongest, accentGrid, kickGrid, |octave|,
// steadiness, score, density.
inline constexpr int CONFIDENCE_TERMS = 11;
std::array<double, CONFIDENCE_TERMS> confidenceTerms(const ConfidenceInputs& in);

ConfidenceInputs confidenceInputs(const Evidence& ev, double share, const Level& level,
                                  const SettledTempo& answer);

// The chance that the level is the one counted, given that there is a beat at all (the
// regression, trained on music that has one), times how surely there is one (the
// steadiness gate) and whether there are beats enough to count it by (the beats gate).
double levelConfidence(const ConfidenceInputs& in);

// How much of the grid's strength, where every 4 s choose their own phase, the beat followed
// from one 4 s to the next keeps (follow_beat.h): about 1 for a steady or a gently drifting
// beat, far less for onsets without a tempo, whose every stretch fits a grid of its own.
double gridSteadiness(std::span<const float> odf, double fps, const ScoredTempo& tempo);

double clamp01(double v);

// A gate: 0 up to `none`, rising in a line to 1 at `full` and beyond.
double ramp(double x, double none, double full);

}  // namespace orlenna
