/*
 * Autocorrelates the input, adds to each lag's value the weighted values at its multiples, and
 * converts the highest local maxima into tempos. The lag range comes from the BPM limits, the
 * shortest lag being the fastest tempo. Nothing is kept between calls.
 */
#include "acf_candidates.h"

#include "constants.h"
#include "gacf.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

std::vector<double> acfCandidates(std::span<const float> odf, double fps) {
  const long frames = static_cast<long>(odf.size());
  const long lagMin = std::max(2L, static_cast<long>(std::floor(fps * 60 / BPM_MAX)));
  const long lagMax = std::min(frames - 2, static_cast<long>(std::ceil(fps * 60 / BPM_MIN)));
  // A peak needs a neighbour on each side, so fewer than three lags give no candidates.
  if (lagMax <= lagMin + 1) return {};

  const std::vector<double> acf =
      gacf(odf, static_cast<std::size_t>(std::min(frames - 1, 4 * lagMax + 4)));
  // Multiples past the computed lags count as zero, so in a short input the long lags get fewer
  // terms.
  auto at = [&](long lag) { return lag < static_cast<long>(acf.size()) ? acf[lag] : 0.0; };
  std::vector<double> enh(lagMax + 1, 0.0);
  for (long l = lagMin; l <= lagMax; ++l)
    enh[l] = at(l) + HARMONIC_WEIGHTS[1] * at(2 * l) + HARMONIC_WEIGHTS[2] * at(3 * l) +
             HARMONIC_WEIGHTS[3] * at(4 * l);

  struct Peak {
    double lag, value;
  };
  std::vector<Peak> peaks;
  for (long l = lagMin + 1; l < lagMax; ++l) {
    const double a = enh[l - 1], b = enh[l], c = enh[l + 1];
    // Of two equal neighbours only the first passes: 1, 3, 3 gives a shift of 0.5, midway between
    // them.
    if (!(b > a && b >= c)) continue;
    // A parabola through the three values places the peak between lags.
    const double den = a - 2 * b + c;
    double shift = den == 0 ? 0.0 : 0.5 * (a - c) / den;
    if (shift < -1 || shift > 1) shift = 0;
    peaks.push_back({static_cast<double>(l) + shift, b});
  }
  std::stable_sort(peaks.begin(), peaks.end(),
                   [](const Peak& x, const Peak& y) { return x.value > y.value; });
  std::vector<double> tempos;
  for (std::size_t i = 0; i < peaks.size() && i < ACF_PEAKS; ++i)
    tempos.push_back(fps * 60 / peaks[i].lag);
  return tempos;
}

}  // namespace orlenna
