#include "onset_intervals.h"

#include <algorithm>
#include <cmath>

namespace orlenna {
namespace {

// Envelope values above this (the normalised envelope's rms is 1) count as onsets.
constexpr double ONSET_LEVEL = 1;
// Intervals longer than this many frames (about 3 s) are gaps, not rhythm.
constexpr int LONGEST_INTERVAL = 260;
// Fewer intervals than this tell nothing.
constexpr std::size_t FEWEST_INTERVALS = 8;
// Share of the onsets, the strongest, taken as accents.
constexpr double ACCENT_SHARE = 0.25;
// Within this share of a period of a grid point, an onset is on the grid.
constexpr double ON_GRID = 0.125;

std::vector<Onset> peaks(std::span<const float> env) {
  std::vector<Onset> out;
  for (std::size_t i = 1; i + 1 < env.size(); ++i) {
    const double a = env[i - 1], b = env[i], c = env[i + 1];
    if (!(b > ONSET_LEVEL && b > a && b >= c)) continue;
    // The peak between frames, by a parabola through the three values.
    const double den = a - 2 * b + c;
    const double shift = den < 0 ? 0.5 * (a - c) / den : 0;
    out.push_back({static_cast<double>(i) + shift, b});
  }
  return out;
}

// The commonest interval between neighbours: a histogram of one-frame bins weighted by the
// weaker onset of each pair, smoothed over five bins, its highest bin refined by a parabola.
double commonestInterval(const std::vector<Onset>& onsets) {
  std::vector<double> hist(LONGEST_INTERVAL + 3, 0.0);
  std::size_t count = 0;
  for (std::size_t k = 1; k < onsets.size(); ++k) {
    const double d = onsets[k].at - onsets[k - 1].at;
    if (!(d >= 1 && d < LONGEST_INTERVAL)) continue;
    const long i = static_cast<long>(d);
    const double f = d - static_cast<double>(i);
    const double w = std::min(onsets[k].strength, onsets[k - 1].strength);
    hist[i] += w * (1 - f);
    hist[i + 1] += w * f;
    ++count;
  }
  if (count < FEWEST_INTERVALS) return 0;
  std::vector<double> smooth(hist.size(), 0.0);
  const double kernel[5] = {1, 2, 3, 2, 1};
  for (std::size_t i = 2; i + 2 < hist.size(); ++i)
    for (int k = -2; k <= 2; ++k) smooth[i] += kernel[k + 2] * hist[i + k];
  std::size_t best = 2;
  for (std::size_t i = 3; i + 2 < smooth.size(); ++i)
    if (smooth[i] > smooth[best]) best = i;
  const double a = smooth[best - 1], b = smooth[best], c = smooth[best + 1];
  const double den = a - 2 * b + c;
  return static_cast<double>(best) + (den < 0 ? 0.5 * (a - c) / den : 0);
}

}  // namespace

double onsetRate(std::span<const float> odf, double fps) {
  long count = 0;
  for (std::size_t i = 1; i + 1 < odf.size(); ++i)
    if (odf[i] > ONSET_LEVEL && odf[i] > odf[i - 1] && odf[i] >= odf[i + 1]) ++count;
  return static_cast<double>(count) / (static_cast<double>(odf.size()) / fps);
}

OnsetIntervals onsetIntervals(std::span<const float> odf, std::span<const float> low) {
  OnsetIntervals out;
  out.onsets = peaks(odf);
  out.kicks = peaks(low);
  if (!out.onsets.empty()) {
    std::vector<double> s;
    s.reserve(out.onsets.size());
    for (const Onset& o : out.onsets) s.push_back(o.strength);
    const std::size_t k = static_cast<std::size_t>(static_cast<double>(s.size()) * (1 - ACCENT_SHARE));
    std::nth_element(s.begin(), s.begin() + static_cast<long>(k), s.end());
    const double threshold = s[k];
    for (const Onset& o : out.onsets)
      if (o.strength >= threshold) out.accents.push_back(o);
  }
  out.tatum = commonestInterval(out.onsets);
  out.accent = commonestInterval(out.accents);
  out.kick = commonestInterval(out.kicks);
  return out;
}

double onGrid(const std::vector<Onset>& onsets, double period, const PhaseTrack& track) {
  double on = 0, all = 0;
  for (const Onset& o : onsets) {
    const double x = (o.at - track.at(o.at)) / period;
    const double d = x - std::floor(x);
    if (std::min(d, 1 - d) < ON_GRID) on += o.strength;
    all += o.strength;
  }
  return all > 0 ? on / all : 0;
}

}  // namespace orlenna
