#include "loop_snap.h"

#include "constants.h"
#include "loop_candidates.h"

#include <algorithm>
#include <cmath>

namespace orlenna {
namespace {

double relative(double a, double b) { return std::fabs(a - b) / b; }

// 16 bars at 190 BPM are 8 bars at 95 BPM: without looking at the leader's relatives, an
// error in the metrical level would shut out the exact answer for good.
bool onRelatedLevel(double loopBpm, double leaderBpm) {
  for (double factor : LEVELS) {
    const double level = leaderBpm * factor;
    if (level >= BPM_MIN && level <= BPM_MAX && relative(loopBpm, level) <= LOOP_LEVEL_TOLERANCE)
      return true;
  }
  return false;
}

}  // namespace

std::optional<LoopFit> snapToLoop(std::span<const float> odf, double fps, double duration,
                                  const ScoredTempo& best, bool keepLevel) {
  if (!(duration > 0 && duration <= LOOP_MAX_DUR)) return std::nullopt;
  // The grid cannot move by less than one frame over the whole file, so every tempo within
  // this tolerance is indistinguishable from the found one, and the length gives the answer.
  const double tol = std::max(LOOP_MIN_TOLERANCE, (1 / fps) / duration);
  const bool free = !keepLevel && duration < LOOP_FREE_DUR;

  std::optional<LoopFit> choice;
  for (const LoopCandidate& loop : loopCandidates(duration)) {
    const bool same = relative(loop.bpm, best.bpm) <= LOOP_LEVEL_TOLERANCE;
    const bool related = same || (!free && !keepLevel && onRelatedLevel(loop.bpm, best.bpm));
    if (!related && !free) continue;
    // A candidate on the leader's level inherits its alternation factor; one on another
    // level gets its own, or the comparison would be unfair.
    const ScoredTempo ls =
        same ? fullScore(odf, fps, loop.bpm, best.alt) : fullScore(odf, fps, loop.bpm);
    // A change of level is a much stronger decision: the grid must hold up on its own.
    const double need = same ? best.score * LOOP_SAME_LEVEL_MIN : best.score * LOOP_LEVEL_MIN;
    const bool within = same && relative(loop.bpm, best.bpm) < tol &&
                        ls.score >= best.score * LOOP_WITHIN_MIN;
    if (!within && !(ls.score >= need)) continue;
    if (!choice || ls.score > choice->tempo.score) choice = LoopFit{ls, loop.beats};
  }
  return choice;
}

}  // namespace orlenna
