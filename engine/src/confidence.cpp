/*
 * Turns measurements of a finished answer into one number from 0 to 1. confidenceInputs gathers
 * them, confidenceTerms puts them in the order of the trained weights, and levelConfidence passes
 * the weighted sum through a logistic curve. Two gates then multiply the result, so an unsteady
 * grid or too few beats pull it to 0 whatever the regression says.
 */
#include "confidence.h"

#include "elementary.h"
#include "follow_beat.h"
#include "level_model.h"
#include "metrical_levels.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// `full` must differ from `none`; ramp(0.7, 0.5, 0.9) gives 0.5.
double ramp(double x, double none, double full) { return clamp01((x - none) / (full - none)); }

std::array<double, CONFIDENCE_TERMS> confidenceTerms(const ConfidenceInputs& in) {
  // Keeps the log-odds finite: a share of exactly 1 gives about 13.8 instead of infinity.
  const double p = std::min(std::max(in.share, 1e-6), 1 - 1e-6);
  return {1, portable::ln(p / (1 - p)), in.sharpness, in.snapped ? 1.0 : 0.0, in.strongest ? 1.0 : 0.0,
          in.accentGrid, in.kickGrid, std::fabs(in.octave), in.steadiness, in.score, in.density};
}

ConfidenceInputs confidenceInputs(const Evidence& ev, double share, const Level& level,
                                  const SettledTempo& answer) {
  const ScoredTempo& t = answer.tempo;
  // front() needs at least one finalist.
  const double strongest = ev.finals.front().bpm;
  ConfidenceInputs in;
  in.share = share;
  // The floor keeps the logarithm finite when raw is 0.
  in.sharpness = portable::ln(std::max(t.raw / ev.mean, 1e-3));
  in.steadiness = gridSteadiness(ev.odf, ev.fps, t);
  in.snapped = answer.loop.has_value();
  in.strongest = std::fabs(strongest - t.bpm) / t.bpm < LEVEL_DUPLICATE;
  in.accentGrid = level.features[F_ACCENT_GRID];
  in.kickGrid = level.features[F_KICK_GRID];
  in.octave = level.features[F_OCTAVE];
  in.score = level.features[F_SCORE];
  in.density = level.features[F_DENSITY];
  // Frames / fps is seconds: 10 s at 120 BPM make 20 beats.
  in.beats = static_cast<double>(ev.odf.size()) / ev.fps * t.bpm / 60;
  return in;
}

double levelConfidence(const ConfidenceInputs& in) {
  const std::array<double, CONFIDENCE_TERMS> x = confidenceTerms(in);
  double z = 0;
  for (int k = 0; k < CONFIDENCE_TERMS; ++k) z += CONFIDENCE_WEIGHTS[k] * x[k];
  const double right = 1 / (1 + portable::exp(-z));
  return clamp01(right * ramp(in.steadiness, STEADY_NONE, STEADY_FULL) * ramp(in.beats, BEATS_NONE, BEATS_FULL));
}

double gridSteadiness(std::span<const float> odf, double fps, const ScoredTempo& tempo) {
  const FollowedBeat beat = followBeat(odf, fps, fps * 60 / tempo.bpm, tempo.phase);
  return beat.free > 0 ? beat.followed / beat.free : 0;
}

}  // namespace orlenna
