#include "loudest_stretch.h"

#include "constants.h"

#include <vector>

namespace orlenna {

std::size_t loudestStretch(std::span<const float> x) {
  if (x.size() <= MAX_SAMPLES) return 0;
  constexpr std::size_t BLOCK = 22050;  // one second at the working rate
  const std::size_t blocks = x.size() / BLOCK;  // a shorter remainder belongs to no block
  std::vector<double> energy(blocks, 0.0);
  for (std::size_t b = 0; b < blocks; ++b) {
    double e = 0;
    for (std::size_t i = b * BLOCK; i < (b + 1) * BLOCK; ++i) e += static_cast<double>(x[i]) * x[i];
    energy[b] = e;
  }
  constexpr std::size_t WINDOW = MAX_ANALYSIS;
  double total = 0;
  for (std::size_t b = 0; b < WINDOW; ++b) total += energy[b];
  double bestTotal = total;
  std::size_t bestFirst = 0;
  for (std::size_t first = 1; first + WINDOW <= blocks; ++first) {
    total += energy[first + WINDOW - 1] - energy[first - 1];
    if (total > bestTotal) {  // the earliest window keeps a tie
      bestTotal = total;
      bestFirst = first;
    }
  }
  return bestFirst * BLOCK;
}

}  // namespace orlenna
