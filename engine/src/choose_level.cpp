#include "choose_level.h"

#include "alternatives.h"
#include "confidence.h"
#include "constants.h"
#include "elementary.h"
#include "grid_score.h"
#include "level_model.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace orlenna {
namespace {

double logistic(double x) { return 1 / (1 + portable::exp(-x)); }

double tanh(double x) { return 1 - 2 / (portable::exp(2 * x) + 1); }

// The model of level_model.h on one level's features.
double levelLogit(const Level& level) {
  std::array<double, LEVEL_FEATURES> x;
  for (int k = 0; k < LEVEL_FEATURES; ++k) x[k] = (level.features[k] - LEVEL_CENTRE[k]) / LEVEL_SCALE[k];
  double z = 0;
  for (int k = 0; k < LEVEL_FEATURES; ++k) z += LEVEL_LINEAR[k] * x[k];
  for (int h = 0; h < LEVEL_UNITS; ++h) {
    double a = LEVEL_BIAS[h];
    for (int k = 0; k < LEVEL_FEATURES; ++k) a += LEVEL_HIDDEN[h][k] * x[k];
    z += LEVEL_OUT[h] * tanh(a);
  }
  return z;
}

// The chosen tempo measured by the full search; a relative examined at one tempo only is
// refined now, and keeps its own measurement if the search wanders off to another level.
// A finalist on a related level can pin the tempo down better than the search on this one
// (a clean double-time hat line over a loose half-time groove): the exact relative of every
// finalist that falls on this level is measured too, and the strongest grid is kept.
ScoredTempo measured(std::span<const float> odf, double fps, const Level& level,
                     const std::vector<ScoredTempo>& finals) {
  const double bpm = level.tempo.bpm;
  ScoredTempo best = level.tempo;
  if (!level.refined) {
    const ScoredTempo r = refine(odf, fps, bpm);
    if (std::fabs(r.bpm - bpm) / bpm < LEVEL_DUPLICATE) best = r;
  }
  for (const ScoredTempo& f : finals) {
    for (double ratio : RELATIVES) {
      const double v = f.bpm * ratio;
      if (v < BPM_MIN || v > BPM_MAX || !(std::fabs(v - bpm) / bpm < LEVEL_DUPLICATE)) continue;
      if (v == best.bpm) continue;
      const ScoredTempo s = fullScore(odf, fps, v);
      if (s.raw > best.raw) best = s;
    }
  }
  return best;
}

// The octave of `bpm` nearest to it inside the range; nothing when there is none.
std::optional<double> foldByOctaves(double bpm, const LevelRange& range) {
  for (double f : {2.0, 0.5, 4.0, 0.25, 8.0, 0.125}) {
    const double v = bpm * f;
    if (v >= BPM_MIN && v <= BPM_MAX && range.contains(v)) return v;
  }
  return std::nullopt;
}

}  // namespace

LevelChoice chooseLevel(const Evidence& ev, double duration, const LevelRange& range) {
  const std::span<const float> odf = ev.odf;
  const double fps = ev.fps;
  LevelChoice out;
  out.levels = metricalLevels(ev, duration);
  for (Level& l : out.levels) l.logit = levelLogit(l);
  std::stable_sort(out.levels.begin(), out.levels.end(),
                   [](const Level& a, const Level& b) { return a.logit > b.logit; });

  // Outside the range, the answer is folded by octaves into it, as a DJ halves or doubles a
  // tempo; only a range too narrow for any octave takes the most plausible level inside it.
  std::size_t pick = 0;
  if (!range.contains(out.levels[0].tempo.bpm)) {
    if (const std::optional<double> folded = foldByOctaves(out.levels[0].tempo.bpm, range)) {
      pick = out.levels.size();
      for (std::size_t i = 0; i < out.levels.size() && pick == out.levels.size(); ++i)
        if (std::fabs(out.levels[i].tempo.bpm - *folded) / *folded < LEVEL_DUPLICATE) pick = i;
      if (pick == out.levels.size()) {
        Level l{fullScore(odf, fps, *folded), false};
        l.logit = out.levels[0].logit;
        out.levels.push_back(l);
      }
    } else {
      while (pick < out.levels.size() && !range.contains(out.levels[pick].tempo.bpm)) ++pick;
      if (pick == out.levels.size()) pick = 0;
    }
  }
  out.best = measured(odf, fps, out.levels[pick], ev.finals);

  // The share among the levels the answer could have been (those inside the range).
  double total = 0;
  for (const Level& l : out.levels)
    if (range.contains(l.tempo.bpm)) total += portable::exp(l.logit - out.levels[pick].logit);
  out.share = total > 0 ? 1 / total : 1;
  if (pick != 0) std::rotate(out.levels.begin(), out.levels.begin() + pick, out.levels.begin() + pick + 1);
  return out;
}

double levelConfidence(double share, double raw, double mean, double steadiness, bool snapped,
                       bool strongest) {
  const double p = std::min(std::max(share, 1e-6), 1 - 1e-6);
  const double sharp = std::max(raw / mean, 1e-3);
  // How likely this level is the one counted, given that there is a beat at all (the model,
  // trained on music that has one), times how surely there is one.
  const double right = logistic(CONFIDENCE_BIAS + CONFIDENCE_MARGIN * portable::ln(p / (1 - p)) +
                                CONFIDENCE_SHARPNESS * portable::ln(sharp) +
                                (snapped ? CONFIDENCE_LOOP : 0) +
                                (strongest ? CONFIDENCE_STRONGEST : 0));
  const double beat = clamp01((steadiness - STEADY_NONE) / (STEADY_FULL - STEADY_NONE));
  return clamp01(right * beat);
}

double gridSteadiness(std::span<const float> odf, double fps, const ScoredTempo& tempo) {
  const double local = gridScore(odf, fps, tempo.bpm, STEADINESS_SEGMENT).score;
  return local > 0 ? tempo.raw / local : 0;
}

std::vector<double> levelAlternatives(const std::vector<Level>& levels, double bpm,
                                      double strongest) {
  auto far = [bpm](double v) { return std::fabs(v - bpm) / bpm > ALTERNATIVE_DISTANCE; };
  std::vector<double> out;
  bool hasStrongest = false;
  for (const Level& l : levels) {
    if (out.size() >= MAX_ALTERNATIVES) break;
    if (!far(l.tempo.bpm)) continue;
    out.push_back(roundHalfUp(l.tempo.bpm * 100) / 100);
    hasStrongest = hasStrongest || std::fabs(l.tempo.bpm - strongest) / strongest < LEVEL_DUPLICATE;
  }
  if (!hasStrongest && far(strongest)) {
    if (out.size() >= MAX_ALTERNATIVES) out.pop_back();
    out.push_back(roundHalfUp(strongest * 100) / 100);
  }
  return out;
}

}  // namespace orlenna
