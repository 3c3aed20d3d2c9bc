#include "grid_score.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

int gridSteps(double period) {
  return static_cast<int>(
      std::max<double>(GRID_MIN_STEPS, std::min<double>(GRID_MAX_STEPS, roundHalfUp(2 * period))));
}

double gridPhase(double period, int p, int steps) {
  const double x = period * p / steps;
  // The phase is ((x mod period) + period) mod period. For 0 <= x < period the first
  // remainder is x itself and the sum lies in [period, 2 period), where the second remainder
  // is the subtraction below, exact by Sterbenz's lemma: the same value without two calls
  // into the C library per phase.
  if (x >= 0 && x < period) return (x + period) - period;
  return std::fmod(std::fmod(x, period) + period, period);
}

namespace {

// The running sums of one phase's grid.
struct Lane {
  double t, total = 0, evenSum = 0, oddSum = 0;
  long count = 0;
};

// Adds the grid point at lane.t (linear interpolation between frames) and steps on by one
// period, by addition as the points are defined.
inline void addPoint(const float* env, Lane& lane, double period) {
  const long i = static_cast<long>(lane.t);
  const double f = lane.t - static_cast<double>(i);
  const double v = env[i] * (1 - f) + env[i + 1] * f;
  lane.total += v;
  if ((lane.count & 1) == 0) {
    lane.evenSum += v;
  } else {
    lane.oddSum += v;
  }
  ++lane.count;
  lane.t += period;
}

#ifndef __wasm__
// WebAssembly has no vector form of the conversions below: the compiler splits them into lanes
// again, and the shuffling costs more than the paired arithmetic saves there.

// Two phases in the lanes of one vector register. The lanes only ever meet in the same
// operation, never in one another's sums, so each lane computes exactly what addPoint does.
using Pair = double __attribute__((vector_size(16)));
using IndexPair = int __attribute__((vector_size(8)));

struct PairLanes {
  Pair t, total{}, evenSum{}, oddSum{};
};

inline Pair pointValues(const float* env, Pair t) {
  const IndexPair i = __builtin_convertvector(t, IndexPair);  // t >= 0: truncation is floor
  const Pair f = t - __builtin_convertvector(i, Pair);
  const Pair a = {env[i[0]], env[i[1]]};
  const Pair b = {env[i[0] + 1], env[i[1] + 1]};
  const Pair one = {1, 1};
  return a * (one - f) + b * f;
}

// Walks four phases side by side, two grid points (an even and an odd one) per round, while
// all of them have both points before `end`. The phases grow with the lane, and rounding
// keeps that order through every addition of the period, so the last lane is always the
// furthest along and the only one to check.
inline void walkFour(const float* env, Lane* lane, double period, double end) {
  if (!(lane[3].t + period < end)) return;
  const Pair step = {period, period};
  PairLanes lo{{lane[0].t, lane[1].t}}, hi{{lane[2].t, lane[3].t}};
  long rounds = 0;
  while (hi.t[1] + period < end) {
    Pair v = pointValues(env, lo.t), w = pointValues(env, hi.t);
    lo.total += v;
    hi.total += w;
    lo.evenSum += v;
    hi.evenSum += w;
    lo.t += step;
    hi.t += step;
    v = pointValues(env, lo.t);
    w = pointValues(env, hi.t);
    lo.total += v;
    hi.total += w;
    lo.oddSum += v;
    hi.oddSum += w;
    lo.t += step;
    hi.t += step;
    ++rounds;
  }
  for (int q = 0; q < 4; ++q) {
    const PairLanes& from = q < 2 ? lo : hi;
    lane[q].t = from.t[q & 1];
    lane[q].total = from.total[q & 1];
    lane[q].evenSum = from.evenSum[q & 1];
    lane[q].oddSum = from.oddSum[q & 1];
    lane[q].count = 2 * rounds;
  }
}
#endif

}  // namespace

GridMatch segScore(std::span<const float> odf, double from, double to, double period, int steps) {
  const float* env = odf.data();
  const double end = to - 1;
  double best = -1, bestPhase = 0, bestAlt = 1;
  // Four phases walk side by side: each keeps its own sums in its own order, so the result is
  // the same as one phase after the other, but the processor overlaps their additions (and,
  // in walkFour, does two phases' arithmetic per instruction).
  constexpr int LANES = 4;
  for (int p0 = 0; p0 < steps; p0 += LANES) {
    const int lanes = std::min(LANES, steps - p0);
    double ph[LANES];
    Lane lane[LANES];
    for (int q = 0; q < lanes; ++q) {
      ph[q] = gridPhase(period, p0 + q, steps);
      lane[q].t = from + ph[q];
    }
    if (lanes == LANES) {
#ifndef __wasm__
      walkFour(env, lane, period, end);
#endif
      while (lane[0].t < end && lane[1].t < end && lane[2].t < end && lane[3].t < end) {
        addPoint(env, lane[0], period);
        addPoint(env, lane[1], period);
        addPoint(env, lane[2], period);
        addPoint(env, lane[3], period);
      }
    }
    for (int q = 0; q < lanes; ++q)
      while (lane[q].t < end) addPoint(env, lane[q], period);

    for (int q = 0; q < lanes; ++q) {
      const Lane& l = lane[q];
      if (l.count < 2) continue;
      const double mean = l.total / static_cast<double>(l.count);
      if (mean > best) {  // strictly: the earliest phase keeps a tie
        best = mean;
        bestPhase = ph[q];
        // With every other point markedly weaker, the grid is likely twice as dense as it
        // should be and half its points sit on off-beats; altPenalty turns that into a cost.
        const long evenCount = (l.count + 1) / 2, oddCount = l.count / 2;
        const double me = l.evenSum / static_cast<double>(evenCount);
        const double mo = l.oddSum / static_cast<double>(oddCount);
        const double hi = std::max(me, mo);
        bestAlt = hi > 0 ? std::min(me, mo) / hi : 1;
      }
    }
  }
  return {best < 0 ? 0 : best, bestPhase, bestAlt};
}

GridMatch gridScore(std::span<const float> odf, double fps, double bpm, double segSec) {
  const double frames = static_cast<double>(odf.size());
  const double period = fps * 60 / bpm;
  if (!(period > 1) || 2 * period >= frames) return {0, 0, 1};
  const int steps = gridSteps(period);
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

std::vector<std::vector<double>> segmentPhaseMeans(std::span<const float> odf, double period, int steps,
                                                   double seg) {
  const double frames = static_cast<double>(odf.size());
  std::vector<std::vector<double>> means;
  if (!(period > 1) || !(seg > 0)) return means;
  for (double s0 = 0; s0 + 2 * period < frames; s0 += seg) {
    const double end = std::min(frames, s0 + seg) - 1;
    std::vector<double>& row = means.emplace_back(steps, 0.0);
    for (int p = 0; p < steps; ++p) {
      const double ph = gridPhase(period, p, steps);
      Lane lane{ph + std::ceil((s0 - ph) / period) * period};
      while (lane.t < end) addPoint(odf.data(), lane, period);
      row[p] = lane.count ? lane.total / static_cast<double>(lane.count) : 0;
    }
  }
  return means;
}

}  // namespace orlenna
