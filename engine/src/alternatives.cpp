/*
 * Picks tempos to offer beside the answer from levels already ranked by plausibility, then rounds
 * such a list for display. Both steps keep the order they are given, and a value close to a simple
 * multiple of the answer is tied to that multiple.
 */
#include "alternatives.h"

#include "constants.h"
#include "round_tempo.h"
#include "rounding.h"

#include <cmath>

namespace orlenna {
namespace {

// The ratio of RELATIVES (other than 1) that takes `answer` within LEVEL_DUPLICATE of `v`.
std::optional<double> relativeOf(double v, double answer) {
  for (double r : RELATIVES)
    if (r != 1 && std::fabs(answer * r - v) / v < LEVEL_DUPLICATE) return r;
  return std::nullopt;
}

}  // namespace

std::vector<double> levelAlternatives(const std::vector<Level>& levels, double bpm, double strongest) {
  auto far = [bpm](double v) { return std::fabs(v - bpm) / bpm > ALTERNATIVE_DISTANCE; };
  std::vector<double> out;
  bool hasStrongest = false;
  for (const Level& l : levels) {
    if (out.size() >= MAX_ALTERNATIVES) break;
    if (!far(l.tempo.bpm)) continue;
    out.push_back(l.tempo.bpm);
    hasStrongest = hasStrongest || std::fabs(l.tempo.bpm - strongest) / strongest < LEVEL_DUPLICATE;
  }
  if (!hasStrongest && far(strongest)) {
    // In a full list the strongest grid displaces the last entry, the least plausible one.
    if (out.size() >= MAX_ALTERNATIVES) out.pop_back();
    out.push_back(strongest);
  }
  return out;
}

std::vector<double> roundAlternatives(std::span<const float> odf, double fps, const ScoredTempo& answer,
                                      bool snapped, const std::vector<double>& alternatives) {
  std::vector<double> out;
  for (double v : alternatives) {
    const std::optional<double> r = relativeOf(v, answer.bpm);
    // A multiple outside the BPM limits is not used; the alternative keeps its own value.
    double bpm = r && answer.bpm * *r >= BPM_MIN && answer.bpm * *r <= BPM_MAX ? answer.bpm * *r : v;
    // Only a relative of a snapped answer skips this step: beside a snapped 120, 240.01 becomes
    // 240 and stays there.
    if (!(r && snapped)) bpm = roundTempo(odf, fps, fullScore(odf, fps, bpm)).bpm;
    out.push_back(roundHalfUp(bpm * 100) / 100);
  }
  return out;
}

}  // namespace orlenna
