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
  // The strongest velocity within `turn` of each velocity at each phase of the last segment:
  // a sliding maximum along each phase's row, the lowest velocity winning a tie.
  std::vector<double> reachable(states);
  std::vector<int> reachedFrom(states);
  std::vector<int> window(static_cast<std::size_t>(vs));
  for (int p = 0; p < steps; ++p)
    for (int v = 0; v < vs; ++v) path[at(p, v)] = means.front()[static_cast<std::size_t>(p)];
  for (std::size_t k = 1; k < means.size(); ++k) {
    for (int q = 0; q < steps; ++q) {
      // Indices of the row in `window[head, tail)`, their values falling, so the front is the
      // maximum over the velocities added and not yet dropped.
      int head = 0, tail = 0, added = 0;
      for (int v = 0; v < vs; ++v) {
        for (; added <= std::min(vs - 1, v + turn); ++added) {
          while (tail > head && path[at(q, window[static_cast<std::size_t>(tail - 1)])] < path[at(q, added)]) --tail;
          window[static_cast<std::size_t>(tail++)] = added;
        }
        while (window[static_cast<std::size_t>(head)] < v - turn) ++head;
        const int u = window[static_cast<std::size_t>(head)];
        // A path that has gathered nothing keeps its velocity.
        const bool gathered = path[at(q, u)] > 0;
        reachable[at(q, v)] = gathered ? path[at(q, u)] : 0;
        reachedFrom[at(q, v)] = gathered ? u : v;
      }
    }
    for (int p = 0; p < steps; ++p) {
      for (int v = 0; v < vs; ++v) {
        const int q = ((p - (v - reach)) % steps + steps) % steps;
        next[at(p, v)] = means[k][static_cast<std::size_t>(p)] + reachable[at(q, v)];
        came[k][at(p, v)] = reachedFrom[at(q, v)];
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

namespace {

// The median absolute distance times this is the standard deviation of a normal scatter.
constexpr double MAD_TO_SIGMA = 1.4826;

// The middle value (the upper of the two middle ones for an even count).
double upperMedian(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<long>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

struct Line {
  double slope = 0, intercept = 0;
};

// The least-squares line through the phases of the segments `use`.
Line fitLine(const std::vector<double>& y, const std::vector<std::size_t>& use) {
  const double n = static_cast<double>(use.size());
  double st = 0, sy = 0;
  for (std::size_t k : use) {
    st += static_cast<double>(k);
    sy += y[k];
  }
  double tt = 0, ty = 0;
  for (std::size_t k : use) {
    const double t = static_cast<double>(k) - st / n;
    tt += t * t;
    ty += t * (y[k] - sy / n);
  }
  Line line;
  line.slope = tt > 0 ? ty / tt : 0;
  line.intercept = sy / n - line.slope * st / n;
  return line;
}

}  // namespace

double averageDrift(const FollowedBeat& beat) {
  const std::vector<double>& y = beat.track.offsets;
  if (beat.contrast.size() < 2 || beat.contrast.size() != y.size()) return 0;  // not followed
  const double floor = DRIFT_SEGMENT_FLOOR * upperMedian(beat.contrast);
  // The segments that hold a beat count alike: weighing them by how strong it is would tilt
  // the line towards the louder half of a sway, and the average tempo with it.
  std::vector<std::size_t> held;
  for (std::size_t k = 0; k < y.size(); ++k)
    if (beat.contrast[k] > floor) held.push_back(k);
  if (held.size() < 2) return 0;
  Line line = fitLine(y, held);
  // After an intro or a break the track needs a few segments to ease back onto the beat, and
  // those already hold one. Segments far off the line, measured against the scatter of them
  // all, are dropped and the line fitted again; a sway keeps all its segments, as its
  // phases stray from the line smoothly and alike.
  for (int pass = 0; pass < DRIFT_OUTLIER_PASSES && held.size() >= 4; ++pass) {
    std::vector<double> off(held.size());
    for (std::size_t i = 0; i < held.size(); ++i)
      off[i] = std::fabs(y[held[i]] - line.intercept - line.slope * static_cast<double>(held[i]));
    const double limit = std::max(DRIFT_OUTLIER_FRAMES, DRIFT_OUTLIER_SPREAD * MAD_TO_SIGMA * upperMedian(off));
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < held.size(); ++i)
      if (off[i] <= limit) kept.push_back(held[i]);
    if (kept.size() < 2 || kept.size() == held.size()) break;
    held = std::move(kept);
    line = fitLine(y, held);
  }
  return line.slope / beat.track.seg;
}

}  // namespace orlenna
