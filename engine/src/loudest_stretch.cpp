#include "loudest_stretch.h"

#include "constants.h"
#include "resample.h"

namespace orlenna {

double blockEnergy(std::span<const float> block) {
  double e = 0;
  for (float v : block) e += static_cast<double>(v) * v;
  return e;
}

std::size_t loudestWindow(const std::vector<double>& energies) {
  constexpr std::size_t WINDOW = MAX_ANALYSIS;
  if (energies.size() <= WINDOW) return 0;
  double total = 0;
  for (std::size_t b = 0; b < WINDOW; ++b) total += energies[b];
  double bestTotal = total;
  std::size_t bestFirst = 0;
  for (std::size_t first = 1; first + WINDOW <= energies.size(); ++first) {
    total += energies[first + WINDOW - 1] - energies[first - 1];
    if (total > bestTotal) {  // strictly: the earliest window keeps a tie
      bestTotal = total;
      bestFirst = first;
    }
  }
  return bestFirst;
}

std::size_t loudestStretch(std::span<const float> x) {
  if (x.size() <= MAX_SAMPLES) return 0;
  const std::size_t blocks = x.size() / ENERGY_BLOCK;  // a shorter remainder belongs to no block
  std::vector<double> energies(blocks);
  for (std::size_t b = 0; b < blocks; ++b) energies[b] = blockEnergy(x.subspan(b * ENERGY_BLOCK, ENERGY_BLOCK));
  return loudestWindow(energies) * ENERGY_BLOCK;
}

WorkingSignal workingSignal(std::span<const float> samples, double sampleRate,
                            std::vector<float>& storage) {
  if (sameRate(sampleRate, SR)) {
    const std::size_t start = loudestStretch(samples);
    return {samples.subspan(start, std::min(samples.size() - start, MAX_SAMPLES)), start, samples.size()};
  }
  const uint64_t length = resampledLength(samples.size(), sampleRate, SR);
  if (length <= MAX_SAMPLES) {
    return {resample(samples, sampleRate, SR, storage), 0, length};
  }
  storage.resize(ENERGY_BLOCK);
  const uint64_t blocks = length / ENERGY_BLOCK;
  std::vector<double> energies(static_cast<std::size_t>(blocks));
  for (uint64_t b = 0; b < blocks; ++b) {
    resampleStretch(samples, sampleRate, SR, b * ENERGY_BLOCK, storage);
    energies[b] = blockEnergy(storage);
  }
  const std::size_t start = loudestWindow(energies) * ENERGY_BLOCK;
  storage.resize(MAX_SAMPLES);
  resampleStretch(samples, sampleRate, SR, start, storage);
  return {storage, start, length};
}

}  // namespace orlenna
