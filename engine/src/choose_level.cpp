#include "choose_level.h"

#include "constants.h"
#include "elementary.h"
#include "level_model.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orlenna {
namespace {

double tanh(double x) { return 1 - 2 / (portable::exp(2 * x) + 1); }

// The octave of `bpm` nearest to it inside the range; nothing when there is none.
std::optional<double> foldByOctaves(double bpm, const LevelRange& range) {
  for (double f : {2.0, 0.5, 4.0, 0.25, 8.0, 0.125}) {
    const double v = bpm * f;
    if (v >= BPM_MIN && v <= BPM_MAX && range.contains(v)) return v;
  }
  return std::nullopt;
}

}  // namespace

double levelLogit(const Level& level) {
  // A model trained on other features than the engine measures is caught by the tests
  // (LevelModel.IsTrainedOnTheEnginesFeatures); until then it reads what both have.
  constexpr int n = std::min<int>(LEVEL_FEATURES, LEVEL_MODEL_FEATURES);
  std::array<double, LEVEL_MODEL_FEATURES> x{};
  for (int k = 0; k < n; ++k) x[k] = (level.features[k] - LEVEL_CENTRE[k]) / LEVEL_SCALE[k];
  double z = 0;
  for (int k = 0; k < LEVEL_MODEL_FEATURES; ++k) z += LEVEL_LINEAR[k] * x[k];
  for (int h = 0; h < LEVEL_UNITS; ++h) {
    double a = LEVEL_BIAS[h];
    for (int k = 0; k < LEVEL_MODEL_FEATURES; ++k) a += LEVEL_HIDDEN[h][k] * x[k];
    z += LEVEL_OUT[h] * tanh(a);
  }
  return z;
}

LevelChoice chooseLevel(const Evidence& ev, double duration, const LevelRange& range) {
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
        Level l{fullScore(ev.odf, ev.fps, *folded), false};
        l.logit = out.levels[0].logit;
        out.levels.push_back(l);
      }
    } else {
      while (pick < out.levels.size() && !range.contains(out.levels[pick].tempo.bpm)) ++pick;
      if (pick == out.levels.size()) pick = 0;
    }
  }

  // The share among the levels the answer could have been (those inside the range).
  double total = 0;
  for (const Level& l : out.levels)
    if (range.contains(l.tempo.bpm)) total += portable::exp(l.logit - out.levels[pick].logit);
  out.share = total > 0 ? 1 / total : 1;
  if (pick != 0) std::rotate(out.levels.begin(), out.levels.begin() + pick, out.levels.begin() + pick + 1);
  return out;
}

}  // namespace orlenna
