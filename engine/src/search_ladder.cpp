#include "search_ladder.h"

#include "constants.h"
#include "grid_score.h"
#include "tempo_prior.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

ScoredTempo scoreAt(std::span<const float> odf, double fps, double bpm, double segSec, double alt) {
  const GridMatch g = gridScore(odf, fps, bpm, segSec);
  return {bpm, g.score * tempoPrior(bpm) * alt, g.score, g.phase, alt};
}

ScoredTempo searchLadder(std::span<const float> odf, double fps, double bpm0,
                         std::span<const double> ladder, double span) {
  const double totalSec = static_cast<double>(odf.size()) / fps;
  double lo = bpm0 * (1 - span);
  double hi = bpm0 * (1 + span);
  std::optional<ScoredTempo> best;
  double frozenAlt = 1, lastStep = 0, lastSeg = 0;

  for (std::size_t r = 0; r < ladder.size(); ++r) {
    const double L = ladder[r];
    const double step = (hi - lo) / RUNG_TEMPOS;
    std::optional<ScoredTempo> winner;
    for (int i = 0; i <= RUNG_TEMPOS; ++i) {
      const double bpm = lo + (hi - lo) * i / RUNG_TEMPOS;
      if (bpm < BPM_MIN || bpm > BPM_MAX) continue;
      const GridMatch g = gridScore(odf, fps, bpm, L);
      // The alternation separates metrical levels on the coarse rung; held constant after
      // it, since inside fine tuning the search would gain by detuning the grid to even out
      // strong and weak beats, and the exact tempo would lose to a neighbour.
      const double factor = r == 0 ? altPenalty(g.alt) : frozenAlt;
      const double sc = g.score * tempoPrior(bpm) * factor;
      if (!winner || sc > winner->score) winner = ScoredTempo{bpm, sc, g.score, g.phase, factor};
    }
    if (!winner) break;
    best = winner;
    lastStep = step;
    lastSeg = L;
    if (r == 0) frozenAlt = winner->alt;
    // The next window must stay as wide as this rung's accuracy, or it could lock the true
    // tempo outside where later rungs would never find it.
    const double T = L != 0 ? L : totalSec;
    const double half = std::max((hi - lo) / RUNG_TEMPOS * RUNG_WINDOW_STEPS,
                                 RUNG_WINDOW_RESOLUTIONS * best->bpm / (fps * T));
    lo = best->bpm - half;
    hi = best->bpm + half;
  }
  if (!best) return {bpm0, 0, 0, 0, 1};

  // The answer is quantised to the last step while the true peak lies between tried tempos
  // (without this a clean 190.00 BPM reads 189.994).
  if (ladder.size() > 1 && lastStep > 0) {
    const ScoredTempo left = scoreAt(odf, fps, best->bpm - lastStep, lastSeg, frozenAlt);
    const ScoredTempo right = scoreAt(odf, fps, best->bpm + lastStep, lastSeg, frozenAlt);
    const double den = left.score - 2 * best->score + right.score;
    if (den < 0) {
      const double shift = 0.5 * (left.score - right.score) / den * lastStep;
      const double peak = best->bpm + shift;
      if (std::fabs(shift) <= lastStep && peak >= BPM_MIN && peak <= BPM_MAX) {
        const ScoredTempo polished = scoreAt(odf, fps, peak, lastSeg, frozenAlt);
        // On a sharp, lopsided peak the parabola can miss.
        if (polished.score >= best->score) best = polished;
      }
    }
  }
  return *best;
}

ScoredTempo prescore(std::span<const float> odf, double fps, double bpm) {
  return searchLadder(odf, fps, bpm, PRESCORE_LADDER, PRESCORE_SPAN);
}

ScoredTempo refine(std::span<const float> odf, double fps, double bpm) {
  return searchLadder(odf, fps, bpm, REFINE_LADDER, REFINE_SPAN);
}

ScoredTempo fullScore(std::span<const float> odf, double fps, double bpm, std::optional<double> alt) {
  const GridMatch g = gridScore(odf, fps, bpm, 0);
  const double factor =
      alt ? *alt : altPenalty(gridScore(odf, fps, bpm, FULL_SCORE_ALT_SEGMENT).alt);
  return {bpm, g.score * tempoPrior(bpm) * factor, g.score, g.phase, factor};
}

}  // namespace orlenna
