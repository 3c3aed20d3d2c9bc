#include "metrical_levels.h"

#include "constants.h"
#include "elementary.h"
#include "find_downbeat.h"
#include "grid_score.h"
#include "loop_snap.h"
#include "onset_envelope.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace orlenna {
namespace {

// a / b, or 1 when b is not positive (an all-zero low band has no alternation to show).
double ratio(double a, double b) { return b > 0 ? a / b : 1; }

double log2(double x) { return portable::ln(x) / portable::ln(2); }

// ln of a ratio that may be 0, floored where the difference stops mattering.
double lnFloored(double x) { return x > 0.001 ? portable::ln(x) : portable::ln(0.001); }

// ln of a ratio kept within 0.1 to 10.
double lnBounded(double x) { return portable::ln(std::min(10.0, std::max(0.1, x))); }

// Weaker over stronger of two sums.
double evenness(double a, double b) {
  const double hi = std::max(a, b);
  return hi > 0 ? std::min(a, b) / hi : 1;
}

// The beats' values of a cycle profile taken at two points a beat.
std::vector<double> onBeats(const std::vector<double>& halves) {
  std::vector<double> beats;
  for (std::size_t k = 0; k < halves.size(); k += 2) beats.push_back(halves[k]);
  return beats;
}

// Strongest over mean of a cycle's values.
double peakOverMean(const std::vector<double>& v) {
  double sum = 0, hi = 0;
  for (double x : v) {
    sum += x;
    hi = std::max(hi, x);
  }
  return ratio(hi, sum / static_cast<double>(v.size()));
}

// Weakest over mean of a cycle's values.
double weakestOverMean(const std::vector<double>& v) {
  double low = v[0], sum = 0;
  for (double x : v) {
    low = std::min(low, x);
    sum += x;
  }
  return ratio(low * static_cast<double>(v.size()), sum);
}

// The correlation of an envelope whose mean is removed with itself `lag` frames later (a
// fraction read between frames): 1 for a pattern that repeats exactly at that lag. A lag
// the envelope cannot hold twice says nothing (0).
double selfSimilarity(std::span<const float> env, double lag) {
  const long whole = static_cast<long>(lag);
  const double f = lag - static_cast<double>(whole);
  const long n = static_cast<long>(env.size()) - whole - 1;
  if (whole < 1 || n < whole) return 0;
  double ab = 0, aa = 0, bb = 0;
  for (long t = 0; t < n; ++t) {
    const double a = env[t];
    const double b = env[t + whole] * (1 - f) + env[t + whole + 1] * f;
    ab += a * b;
    aa += a * a;
    bb += b * b;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The chroma of each whole beat of a grid of `period` frames where `track` puts it, averaged over
// the beat's frames, less its own mean across the pitch classes (a drum's flat spectrum then
// weighs little beside a chord's few pitches).
std::vector<std::array<double, CHROMA_BINS>> beatChroma(std::span<const float> chroma, double period,
                                                         const PhaseTrack& track) {
  const long frames = static_cast<long>(chroma.size() / CHROMA_BINS);
  std::vector<std::array<double, CHROMA_BINS>> beats;
  for (long j = static_cast<long>(std::floor(-track.at(0) / period));; ++j) {
    const double at = static_cast<double>(j) * period;
    const double start = at + track.at(at);
    if (start < 0) continue;
    const long first = static_cast<long>(std::ceil(start));
    const long end = static_cast<long>(std::ceil(start + period));
    if (end > frames) break;
    std::array<double, CHROMA_BINS> c{};
    for (long t = first; t < end; ++t)
      for (int p = 0; p < CHROMA_BINS; ++p) c[p] += chroma[t * CHROMA_BINS + p];
    double mean = 0;
    for (double v : c) mean += v;
    mean /= CHROMA_BINS;
    for (double& v : c) v -= mean;
    beats.push_back(c);
  }
  return beats;
}

// Mean cosine distance between the chroma of beats `lag` apart; 0 when fewer than a few pairs
// carry any pitch.
double harmonicDistance(const std::vector<std::array<double, CHROMA_BINS>>& beats, std::size_t lag) {
  double sum = 0;
  int pairs = 0;
  for (std::size_t k = 0; k + lag < beats.size(); ++k) {
    double ab = 0, aa = 0, bb = 0;
    for (int p = 0; p < CHROMA_BINS; ++p) {
      ab += beats[k][p] * beats[k + lag][p];
      aa += beats[k][p] * beats[k][p];
      bb += beats[k + lag][p] * beats[k + lag][p];
    }
    if (!(aa > 0 && bb > 0)) continue;
    sum += 1 - ab / std::sqrt(aa * bb);
    ++pairs;
  }
  constexpr int FEWEST_PAIRS = 4;
  return pairs >= FEWEST_PAIRS ? sum / pairs : 0;
}

// A triangular moving average two frames either side (weights 1 2 3 2 1), its mean removed.
std::vector<float> smoothed(std::span<const float> env) {
  constexpr int HALF = 2;
  const long size = static_cast<long>(env.size());
  std::vector<float> out(env.size());
  double mean = 0;
  for (long t = 0; t < size; ++t) {
    double sum = 0, weight = 0;
    for (long k = -HALF; k <= HALF; ++k) {
      if (t + k < 0 || t + k >= size) continue;
      const double w = HALF + 1 - std::labs(k);
      sum += w * env[t + k];
      weight += w;
    }
    out[t] = static_cast<float>(sum / weight);
    mean += out[t];
  }
  mean /= static_cast<double>(std::max(size, 1L));
  for (float& x : out) x = static_cast<float>(x - mean);
  return out;
}

bool nearLevel(const std::vector<Level>& levels, double bpm) {
  for (const Level& l : levels)
    if (std::fabs(l.tempo.bpm - bpm) / bpm < LEVEL_DUPLICATE) return true;
  return false;
}

// Whether a file of `duration` seconds holds a whole number of 4-beat bars at `bpm`, within
// the loop fit's tolerance.
bool wholeBars(double duration, double fps, double bpm) {
  if (!(duration > 0 && duration <= LOOP_MAX_DUR)) return false;
  const double bars = roundHalfUp(duration * bpm / 60 / BEATS_PER_BAR);
  if (bars < 1) return false;
  const double fit = 60 * bars * BEATS_PER_BAR / duration;
  const double tol = std::max(LOOP_MIN_TOLERANCE, (1 / fps) / duration);
  return std::fabs(fit - bpm) / bpm <= tol;
}

}  // namespace

std::vector<double> cycleProfile(std::span<const float> env, double period, const PhaseTrack& track,
                                 int beats, int bins) {
  const int n = beats * bins;
  std::vector<double> sum(n, 0.0);
  std::vector<long> count(n, 0);
  const double step = period / bins;
  const double end = static_cast<double>(env.size()) - 1;
  // The points from the first whole cycle before frame 0, so that point j is always the
  // (j mod n)th of its cycle.
  const long first = n * static_cast<long>(std::floor(-track.at(0) / (n * step)));
  for (long j = first;; ++j) {
    const double at = static_cast<double>(j) * step;
    const double t = at + track.at(at);
    if (t < 0) continue;
    if (!(t < end)) break;
    const long i = static_cast<long>(t);
    const double f = t - static_cast<double>(i);
    const std::size_t k = static_cast<std::size_t>(j - first) % static_cast<std::size_t>(n);
    sum[k] += env[i] * (1 - f) + env[i + 1] * f;
    ++count[k];
  }
  for (int k = 0; k < n; ++k) sum[k] = count[k] ? sum[k] / static_cast<double>(count[k]) : 0;
  return sum;
}

void describeLevel(const Evidence& ev, double duration, const LevelContext& context, Level& level) {
  const std::span<const float> odf = ev.odf, low = ev.low, mid = ev.mid;
  const double fps = ev.fps;
  const double bpm = level.tempo.bpm;
  const double period = fps * 60 / bpm;
  // The grid follows the beat where it drifts, as a band's does around its average tempo.
  const PhaseTrack track = followBeat(odf, fps, period, level.tempo.phase).track;
  auto& f = level.features;

  f[F_SCORE] = lnFloored(ratio(level.tempo.raw, context.bestRaw));
  f[F_OCTAVE] = log2(bpm / 120);
  f[F_OCTAVE_SQ] = f[F_OCTAVE] * f[F_OCTAVE];
  const double perBeat = log2(std::max(context.onsetsPerSecond * 60 / bpm, 1.0 / 64));
  f[F_DENSITY_SQ] = perBeat * perBeat;
  f[F_DENSITY] = perBeat;
  f[F_ALT] = level.tempo.alt;

  // Two points per beat over four beats.
  const std::vector<double> o = cycleProfile(odf, period, track, 4, 2);
  const std::vector<double> l = cycleProfile(low, period, track, 4, 2);
  const double oOn = o[0] + o[2] + o[4] + o[6], oOff = o[1] + o[3] + o[5] + o[7];
  const double lOn = l[0] + l[2] + l[4] + l[6], lOff = l[1] + l[3] + l[5] + l[7];
  f[F_OFFBEAT] = std::min(2.0, ratio(oOff, oOn));
  f[F_LOW_OFFBEAT] = std::min(2.0, ratio(lOff, lOn));
  f[F_BEAT_ALT] = evenness(o[0] + o[4], o[2] + o[6]);
  f[F_LOW_ALT] = evenness(l[0] + l[4], l[2] + l[6]);
  // The beat with the most low end and the one two beats on carry the kick; the beats
  // between them carry the backbeat when there is one.
  int kick = 0;
  for (int b = 1; b < 4; ++b)
    if (l[2 * b] > l[2 * kick]) kick = b;
  const double kicks = o[2 * kick] + o[2 * ((kick + 2) % 4)];
  const double between = o[2 * ((kick + 1) % 4)] + o[2 * ((kick + 3) % 4)];
  f[F_BACKBEAT] = std::min(2.0, ratio(between, kicks));
  const std::vector<double> m = cycleProfile(mid, period, track, 4, 2);
  f[F_MID_OFFBEAT] = std::min(2.0, ratio(m[1] + m[3] + m[5] + m[7], m[0] + m[2] + m[4] + m[6]));
  f[F_MID_BACKBEAT] = std::min(3.0, ratio(m[2 * ((kick + 1) % 4)] + m[2 * ((kick + 3) % 4)],
                                          m[2 * kick] + m[2 * ((kick + 2) % 4)]));
  f[F_MID_ALT] = evenness(m[0] + m[4], m[2] + m[6]);

  const std::span<const float> bands[3] = {odf, low, mid};
  for (int b = 0; b < 3; ++b) {
    const double every = gridScore(bands[b], fps, bpm, 0).score;
    for (int k = 2; k <= 4; ++k) {
      const double r = ratio(gridScore(bands[b], fps, bpm / k, 0).score, every);
      f[F_PERIOD2 + 3 * b + (k - 2)] = lnBounded(r);
    }
  }

  // Two points per beat over three beats.
  const std::vector<double> o3 = cycleProfile(odf, period, track, 3, 2);
  const std::vector<double> l3 = cycleProfile(low, period, track, 3, 2);
  f[F_BAR3] = portable::ln(std::max(1.0, peakOverMean(onBeats(l3))));
  f[F_BAR4] = portable::ln(std::max(1.0, peakOverMean(onBeats(l))));
  f[F_WEAKEST3] = lnFloored(weakestOverMean(onBeats(o3)));
  f[F_WEAKEST4] = lnFloored(weakestOverMean(onBeats(o)));
  f[F_LOOP] = wholeBars(duration, fps, bpm) ? 1 : 0;

  // A bar of three beats starts on the beat with the most low end.
  int one = 0;
  for (int b = 1; b < 3; ++b)
    if (l3[2 * b] > l3[2 * one]) one = b;
  f[F_HALF_BAR3] = lnBounded(ratio(2 * o3[(2 * one + 3) % 6], o3[(2 * one + 2) % 6] + o3[(2 * one + 4) % 6]));
  const std::vector<double> sixths = cycleProfile(odf, period, track, 1, 6);
  f[F_SHUFFLE] = lnFloored(weakestOverMean({sixths[0], sixths[2], sixths[4]}));
  f[F_QUARTERS] = lnFloored(weakestOverMean(cycleProfile(odf, period, track, 1, 4)));

  constexpr std::array<int, 5> REPEAT_BEATS = {2, 3, 4, 6, 8};
  static_assert(F_REPEAT8 - F_REPEAT2 + 1 == REPEAT_BEATS.size() && F_LOW_REPEAT2 == F_REPEAT8 + 1);
  for (std::size_t k = 0; k < REPEAT_BEATS.size(); ++k) {
    const double lag = REPEAT_BEATS[k] * period;
    f[F_REPEAT2 + k] = selfSimilarity(context.smoothOdf, lag);
    f[F_LOW_REPEAT2 + k] = selfSimilarity(context.smoothLow, lag);
  }

  const std::vector<std::array<double, CHROMA_BINS>> chords = beatChroma(ev.chroma, period, track);
  // Distances 1, 2, 4 and 8 beats apart, each taken once: features k compare lags k and k + 1.
  std::array<double, 4> moves{};
  for (std::size_t k = 0; k < moves.size(); ++k) moves[k] = harmonicDistance(chords, std::size_t{1} << k);
  static_assert(F_HARMONY2 == F_HARMONY1 + 1 && F_HARMONY4 == F_HARMONY1 + 2);
  for (int k = 0; k < 3; ++k) f[F_HARMONY1 + k] = lnBounded(ratio(moves[k], moves[k + 1]));

  const OnsetIntervals& iv = context.intervals;
  // An interval that could not be told counts as one period: no evidence either way.
  auto periods = [period](double frames) { return frames > 0 ? log2(frames / period) : 0.0; };
  f[F_TATUM] = -periods(iv.tatum);
  f[F_ACCENT_IOI] = periods(iv.accent);
  f[F_KICK_IOI] = periods(iv.kick);
  f[F_ACCENT_GRID] = onGrid(iv.accents, period, track);
  f[F_KICK_GRID] = onGrid(iv.kicks, period, track);
}

std::vector<Level> metricalLevels(const Evidence& ev, double duration) {
  const std::span<const float> odf = ev.odf;
  const double fps = ev.fps;
  std::vector<Level> levels;
  for (const ScoredTempo& f : ev.finals)
    if (!nearLevel(levels, f.bpm)) levels.push_back({f, true});
  const std::size_t refined = levels.size();
  for (std::size_t i = 0; i < refined; ++i) {
    const double base = levels[i].tempo.bpm;
    for (double r : RELATIVES) {
      const double bpm = base * r;
      if (bpm < BPM_MIN || bpm > BPM_MAX || nearLevel(levels, bpm)) continue;
      levels.push_back({fullScore(odf, fps, bpm), false});
    }
  }
  LevelContext context{onsetIntervals(odf, ev.low), smoothed(odf), smoothed(ev.low), onsetRate(odf, fps), 0};
  for (const Level& l : levels) context.bestRaw = std::max(context.bestRaw, l.tempo.raw);
  for (Level& l : levels) describeLevel(ev, duration, context, l);
  return levels;
}

}  // namespace orlenna
