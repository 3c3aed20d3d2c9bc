/*
 * Ranks candidates by prescore, refines them in that order while skipping near neighbours, and
 * sorts again by refined score. addHalfAndDouble then extends that list, relying on its order to
 * find the leader.
 */
#include "finalists.h"

#include "constants.h"

#include <algorithm>
#include <cmath>

namespace orlenna {
namespace {

// The distance is relative to bpm: with 120 in finals, 122 is near (2 / 122 = 0.016) and 123 is
// not (3 / 123 = 0.024).
bool nearAny(const std::vector<ScoredTempo>& finals, double bpm) {
  for (const ScoredTempo& f : finals)
    if (std::fabs(f.bpm - bpm) / bpm < FINALIST_SPACING) return true;
  return false;
}

}  // namespace

void sortByScore(std::vector<ScoredTempo>& tempos) {
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const ScoredTempo& a, const ScoredTempo& b) { return a.score > b.score; });
}

std::vector<ScoredTempo> pickFinalists(std::span<const float> odf, double fps,
                                       std::span<const double> candidates) {
  std::vector<ScoredTempo> pre;
  pre.reserve(candidates.size());
  for (double bpm : candidates) pre.push_back(prescore(odf, fps, bpm));
  sortByScore(pre);

  std::vector<ScoredTempo> finals;
  for (const ScoredTempo& p : pre) {
    if (finals.size() >= FINALISTS) break;
    // Refinement starts from the prescored tempo, not from the raw candidate.
    if (!nearAny(finals, p.bpm)) finals.push_back(refine(odf, fps, p.bpm));
  }
  sortByScore(finals);
  return finals;
}

void addHalfAndDouble(std::span<const float> odf, double fps, std::vector<ScoredTempo>& finals) {
  // Needs a non-empty, sorted list. The tempo is copied because push_back below may move the
  // elements.
  const double lead = finals.front().bpm;
  for (double o : {lead / 2, lead * 2}) {
    if (o < BPM_MIN || o > BPM_MAX) continue;
    if (!nearAny(finals, o)) finals.push_back(refine(odf, fps, o));
  }
  sortByScore(finals);
}

}  // namespace orlenna
