#include "find_downbeat.h"

namespace orlenna {

int findDownbeat(std::span<const float> low, double fps, double bpm, double phase) {
  const double period = fps * 60 / bpm;
  const double end = static_cast<double>(low.size()) - 1;
  double sum[BEATS_PER_BAR] = {};
  long count[BEATS_PER_BAR] = {};
  long b = 0;
  for (double t = phase; t < end; t += period, ++b) {
    const long i = static_cast<long>(t);
    const double f = t - static_cast<double>(i);
    sum[b % BEATS_PER_BAR] += low[i] * (1 - f) + low[i + 1] * f;
    ++count[b % BEATS_PER_BAR];
  }
  int best = 0;
  double bestMean = -1;  // below any mean, so the first counted beat always wins over it
  for (int k = 0; k < BEATS_PER_BAR; ++k) {
    if (count[k] == 0) continue;
    const double mean = sum[k] / static_cast<double>(count[k]);
    if (mean > bestMean) {  // strictly: the lowest beat keeps a tie
      bestMean = mean;
      best = k;
    }
  }
  return best;
}

}  // namespace orlenna
