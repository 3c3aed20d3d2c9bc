/*
 * Picks which samples get analysed. A signal already at SR is only viewed in place; one at another
 * rate is converted, and when too long it is first converted block by block for its energies, then
 * once more for the chosen stretch. That stretch lives in the caller's storage, which must outlive
 * the returned span.
 */
#include "loudest_stretch.h"

#include "constants.h"
#include "resample.h"

namespace orlenna {

double blockEnergy(std::span<const float> block) {
  double e = 0;
  for (float v : block) e += static_cast<double>(v) * v;
  return e;
}

bool LoudestWindow::add(double energy) {
  const std::size_t k = energies_.size();
  energies_.push_back(energy);
  if (k < WINDOW) {
    total_ += energy;
    if (k + 1 < WINDOW) return false;
    // The first full window becomes the best whatever its energy, so even silence yields a result.
    bestTotal_ = total_;
    bestFirst_ = 0;
    return true;
  }
  const std::size_t first = k - WINDOW + 1;
  // When k equals WINDOW, first is 1 and block 0 leaves the total.
  total_ += energies_[k] - energies_[first - 1];
  if (!(total_ > bestTotal_)) return false;  // strictly: the earliest window keeps a tie
  bestTotal_ = total_;
  bestFirst_ = first;
  return true;
}

std::size_t loudestWindow(const std::vector<double>& energies) {
  LoudestWindow window;
  for (double e : energies) window.add(e);
  return window.first();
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
  // One block of scratch, overwritten for each energy and enlarged below to hold the chosen
  // stretch.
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
