#include "follow_beat.h"

#include "grid_score.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

double PhaseTrack::at(double t) const {
  if (offsets.empty()) return 0;
  const double x = t / seg - 0.5;  // in segments, from the first centre
  if (!(x > 0)) return offsets.front();
  const std::size_t k = static_cast<std::size_t>(x);
  if (k + 1 >= offsets.size()) return offsets.back();
  const double f = x - static_cast<double>(k);
  return offsets[k] * (1 - f) + offsets[k + 1] * f;
}

FollowedBeat followBeat(std::span<const float> env, double fps, double period, double phase, double turnLimit) {
  FollowedBeat out;
  const int steps = gridSteps(period);
  const double seg = std::max(4 * period, FOLLOW_SEGMENT * fps);
  out.track.seg = seg;
  const std::vector<std::vector<double>> means = segmentPhaseMeans(env, period, steps, seg);
  if (means.empty()) {
    out.track.offsets = {phase};
    return out;
  }
  for (const std::vector<double>& row : means) out.free += *std::max_element(row.begin(), row.end());

  // The strongest path through the segments whose phase moves by a velocity of at most
  // `reach` steps a segment, and whose velocity changes by at most `turn` from one segment to
  // the next: a tempo that strays slowly, not onsets that fit a grid of their own each time.
  const double beats = seg / period;
  const int reach = std::clamp(static_cast<int>(roundHalfUp(steps * beats * FOLLOW_DRIFT)), 1, steps / 4);
  const int turn = std::max(1, static_cast<int>(roundHalfUp(steps * beats * turnLimit)));
  const int vs = 2 * reach + 1;
  const std::size_t states = static_cast<std::size_t>(steps * vs);
  auto at = [vs](int p, int v) { return static_cast<std::size_t>(p * vs + v); };
  std::vector<double> path(states), next(states);
  // For each segment after the first, the velocity each state came from.
  std::vector<std::vector<int>> came(means.size(), std::vector<int>(states, 0));
  for (int p = 0; p < steps; ++p)
    for (int v = 0; v < vs; ++v) path[at(p, v)] = means.front()[static_cast<std::size_t>(p)];
  for (std::size_t k = 1; k < means.size(); ++k) {
    for (int p = 0; p < steps; ++p) {
      for (int v = 0; v < vs; ++v) {
        const int q = ((p - (v - reach)) % steps + steps) % steps;
        double from = 0;
        int best = v;
        for (int u = std::max(0, v - turn); u <= std::min(vs - 1, v + turn); ++u) {
          if (path[at(q, u)] > from) {
            from = path[at(q, u)];
            best = u;
          }
        }
        next[at(p, v)] = means[k][static_cast<std::size_t>(p)] + from;
        came[k][at(p, v)] = best;
      }
    }
    std::swap(path, next);
  }
  std::size_t end = 0;
  for (std::size_t s = 1; s < states; ++s)
    if (path[s] > path[end]) end = s;
  out.followed = path[end];

  // Back along the path, then the phases unwrapped from the one nearest `phase`.
  std::vector<int> phases(means.size());
  int p = static_cast<int>(end) / vs, v = static_cast<int>(end) % vs;
  for (std::size_t k = means.size(); k-- > 0;) {
    phases[k] = p;
    if (k == 0) break;
    const int u = came[k][at(p, v)];
    p = ((p - (v - reach)) % steps + steps) % steps;
    v = u;
  }
  out.track.offsets.resize(means.size());
  out.contrast.resize(means.size());
  double last = phase;
  for (std::size_t k = 0; k < means.size(); ++k) {
    const double ph = gridPhase(period, phases[k], steps);
    last = ph + period * roundHalfUp((last - ph) / period);
    out.track.offsets[k] = last;
    const std::vector<double>& row = means[k];
    double mean = 0;
    for (double m : row) mean += m;
    mean /= static_cast<double>(row.size());
    out.contrast[k] = std::max(0.0, row[static_cast<std::size_t>(phases[k])] - mean);
  }
  return out;
}

double averageDrift(const FollowedBeat& beat) {
  const std::vector<double>& y = beat.track.offsets;
  if (beat.contrast.size() < 2 || beat.contrast.size() != y.size()) return 0;  // not followed
  std::vector<double> sorted = beat.contrast;
  std::sort(sorted.begin(), sorted.end());
  const double floor = DRIFT_SEGMENT_FLOOR * sorted[sorted.size() / 2];
  // The segments that hold a beat count alike: weighing them by how strong it is would tilt
  // the line towards the louder half of a sway, and the average tempo with it.
  std::vector<std::size_t> held;
  for (std::size_t k = 0; k < y.size(); ++k)
    if (beat.contrast[k] > floor) held.push_back(k);
  if (held.size() < 2) return 0;
  const double n = static_cast<double>(held.size());
  double st = 0, sy = 0;
  for (std::size_t k : held) {
    st += static_cast<double>(k);
    sy += y[k];
  }
  double tt = 0, ty = 0;
  for (std::size_t k : held) {
    const double t = static_cast<double>(k) - st / n;
    tt += t * t;
    ty += t * (y[k] - sy / n);
  }
  return tt > 0 ? ty / tt / beat.track.seg : 0;
}

}  // namespace orlenna
