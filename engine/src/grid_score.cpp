#include "grid_score.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

GridMatch segScore(std::span<const float> odf, double from, double to, double period, int steps) {
  const float* env = odf.data();
  const double end = to - 1;
  double best = -1, bestPhase = 0, bestAlt = 1;
  for (int p = 0; p < steps; ++p) {
    const double ph = std::fmod(std::fmod(period * p / steps, period) + period, period);
    double total = 0, evenSum = 0, oddSum = 0;
    long count = 0;
    for (double t = from + ph; t < end; t += period) {
      const long i = static_cast<long>(t);
      const double f = t - static_cast<double>(i);
      const double v = env[i] * (1 - f) + env[i + 1] * f;
      total += v;
      if ((count & 1) == 0) {
        evenSum += v;
      } else {
        oddSum += v;
      }
      ++count;
    }
    if (count < 2) continue;
    const double mean = total / static_cast<double>(count);
    if (mean > best) {  // strictly: the earliest phase keeps a tie
      best = mean;
      bestPhase = ph;
      // With every other point markedly weaker, the grid is likely twice as dense as it
      // should be and half its points sit on off-beats; altPenalty turns that into a cost.
      const long evenCount = (count + 1) / 2, oddCount = count / 2;
      const double me = evenSum / static_cast<double>(evenCount);
      const double mo = oddSum / static_cast<double>(oddCount);
      const double hi = std::max(me, mo);
      bestAlt = hi > 0 ? std::min(me, mo) / hi : 1;
    }
  }
  return {best < 0 ? 0 : best, bestPhase, bestAlt};
}

GridMatch gridScore(std::span<const float> odf, double fps, double bpm, double segSec) {
  const double frames = static_cast<double>(odf.size());
  const double period = fps * 60 / bpm;
  if (!(period > 1) || 2 * period >= frames) return {0, 0, 1};
  const int steps = static_cast<int>(
      std::max<double>(GRID_MIN_STEPS, std::min<double>(GRID_MAX_STEPS, roundHalfUp(2 * period))));
  const double seg = segSec != 0 ? std::max(4 * period, segSec * fps) : 0;
  if (seg == 0 || seg >= frames) return segScore(odf, 0, frames, period, steps);

  double scoreSum = 0, altSum = 0, firstPhase = 0;
  int segments = 0;
  for (double s0 = 0; s0 + 2 * period < frames; s0 += seg) {
    const GridMatch r = segScore(odf, s0, std::min(frames, s0 + seg), period, steps);
    if (segments == 0) firstPhase = r.phase;
    scoreSum += r.score;
    altSum += r.alt;
    ++segments;
  }
  if (segments == 0) return {0, 0, 1};
  return {scoreSum / segments, firstPhase, altSum / segments};
}

}  // namespace orlenna
