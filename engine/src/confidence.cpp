#include "confidence.h"

#include "elementary.h"
#include "grid_score.h"
#include "level_model.h"
#include "metrical_levels.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

std::array<double, CONFIDENCE_TERMS> confidenceTerms(const ConfidenceInputs& in) {
  const double p = std::min(std::max(in.share, 1e-6), 1 - 1e-6);
  return {1, portable::ln(p / (1 - p)), in.sharpness, in.snapped ? 1.0 : 0.0, in.strongest ? 1.0 : 0.0,
          in.accentGrid, in.kickGrid, std::fabs(in.octave), in.steadiness, in.score, in.density};
}

ConfidenceInputs confidenceInputs(const Evidence& ev, double share, const Level& level,
                                  const SettledTempo& answer) {
  const ScoredTempo& t = answer.tempo;
  const double strongest = ev.finals.front().bpm;
  ConfidenceInputs in;
  in.share = share;
  in.sharpness = portable::ln(std::max(t.raw / ev.mean, 1e-3));
  in.steadiness = gridSteadiness(ev.odf, ev.fps, t);
  in.snapped = answer.loop.has_value();
  in.strongest = std::fabs(strongest - t.bpm) / t.bpm < LEVEL_DUPLICATE;
  in.accentGrid = level.features[F_ACCENT_GRID];
  in.kickGrid = level.features[F_KICK_GRID];
  in.octave = level.features[F_OCTAVE];
  in.score = level.features[F_SCORE];
  in.density = level.features[F_DENSITY];
  return in;
}

double levelConfidence(const ConfidenceInputs& in) {
  const std::array<double, CONFIDENCE_TERMS> x = confidenceTerms(in);
  double z = 0;
  for (int k = 0; k < CONFIDENCE_TERMS; ++k) z += CONFIDENCE_WEIGHTS[k] * x[k];
  const double right = 1 / (1 + portable::exp(-z));
  const double beat = clamp01((in.steadiness - STEADY_NONE) / (STEADY_FULL - STEADY_NONE));
  return clamp01(right * beat);
}

double gridSteadiness(std::span<const float> odf, double fps, const ScoredTempo& tempo) {
  const double period = fps * 60 / tempo.bpm;
  const int steps = gridSteps(period);
  const double seg = std::max(4 * period, STEADINESS_SEGMENT * fps);
  const std::vector<std::vector<double>> means = segmentPhaseMeans(odf, period, steps, seg);
  if (means.empty()) return 0;
  double free = 0;
  for (const std::vector<double>& row : means) free += *std::max_element(row.begin(), row.end());
  // The strongest path through the segments whose phase moves by a velocity of at most
  // `reach` steps a segment, and whose velocity changes by at most `turn` from one segment to
  // the next: a tempo that strays slowly, not onsets that fit a grid of their own each time.
  const double beats = seg / period;
  const int reach = std::clamp(static_cast<int>(roundHalfUp(steps * beats * STEADY_DRIFT)), 1, steps / 4);
  const int turn = std::max(1, static_cast<int>(roundHalfUp(steps * beats * STEADY_TURN)));
  const int vs = 2 * reach + 1;
  auto at = [vs](int p, int v) { return static_cast<std::size_t>(p * vs + v); };
  std::vector<double> path(static_cast<std::size_t>(steps * vs)), next(path.size());
  for (int p = 0; p < steps; ++p)
    for (int v = 0; v < vs; ++v) path[at(p, v)] = means.front()[static_cast<std::size_t>(p)];
  for (std::size_t k = 1; k < means.size(); ++k) {
    for (int p = 0; p < steps; ++p) {
      for (int v = 0; v < vs; ++v) {
        const int q = ((p - (v - reach)) % steps + steps) % steps;
        double from = 0;
        for (int u = std::max(0, v - turn); u <= std::min(vs - 1, v + turn); ++u) from = std::max(from, path[at(q, u)]);
        next[at(p, v)] = means[k][static_cast<std::size_t>(p)] + from;
      }
    }
    std::swap(path, next);
  }
  const double followed = *std::max_element(path.begin(), path.end());
  return free > 0 ? followed / free : 0;
}

}  // namespace orlenna
