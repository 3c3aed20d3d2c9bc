/*
 * Lays out centre frequencies in equal ratios, rounds them to FFT bins and builds one triangular
 * filter on each run of three neighbouring centres. The first and last centres therefore serve
 * only as edges, and fewer than three centres give no filters.
 */
#include "log_filterbank.h"

#include "elementary.h"
#include "rounding.h"

namespace orlenna {

std::vector<int> logFilterbankCentres(int fftN, double sr, int perOctave, double fMin, double fMax,
                                      int* trialFrequencies) {
  const int bins = fftN / 2 + 1;
  const double binHz = sr / fftN;
  // A running product, as the band edges were tuned with it.
  const double step = portable::pow(2, 1.0 / perOctave);
  std::vector<int> centres;
  int trials = 0;
  for (double f = fMin; f <= fMax; f *= step) {
    ++trials;
    const int b = static_cast<int>(roundHalfUp(f / binHz));
    // Rejects bin 0, bins past the last one and repeats; strictly rising centres keep both
    // divisors in the weights above zero.
    if (b >= 1 && b < bins && (centres.empty() || b > centres.back())) centres.push_back(b);
  }
  if (trialFrequencies) *trialFrequencies = trials;
  return centres;
}

std::vector<BandFilter> logFilterbank(int fftN, double sr, int perOctave, double fMin, double fMax) {
  const double binHz = sr / fftN;
  const std::vector<int> centres = logFilterbankCentres(fftN, sr, perOctave, fMin, fMax);
  std::vector<BandFilter> filters;
  for (std::size_t c = 1; c + 1 < centres.size(); ++c) {
    const int lo = centres[c - 1], mid = centres[c], hi = centres[c + 1];
    BandFilter band;
    band.start = lo;
    band.hz = mid * binHz;
    for (int k = lo; k <= hi; ++k) {
      // Centres 4, 6 and 9 give weights 0, 1/2, 1, 2/3, 1/3, 0 for bins 4 to 9.
      const double weight = k <= mid ? static_cast<double>(k - lo) / (mid - lo)
                                     : static_cast<double>(hi - k) / (hi - mid);
      band.w.push_back(static_cast<float>(weight));
    }
    filters.push_back(std::move(band));
  }
  return filters;
}

}  // namespace orlenna
