// For a long file, its most energetic MAX_ANALYSIS seconds: the middle of a track tells more
// than its intro, and analysing all of it is unnecessary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "constants.h"

namespace orlenna {

// One second at the working rate: the stretch starts on a whole block.
inline constexpr std::size_t ENERGY_BLOCK = 22050;

// Sum of squares of one block's samples.
double blockEnergy(std::span<const float> block);

// The loudest run of MAX_ANALYSIS consecutive blocks, followed one block energy at a time
// (the window total slides by adding the newest block and taking off the one that left).
class LoudestWindow {
 public:
  // True when the window that ends with this block is the loudest so far.
  bool add(double energy);
  // The first block of the loudest window; the earliest one keeps a tie. 0 while there are
  // no more blocks than one window.
  std::size_t first() const { return energies_.size() > WINDOW ? bestFirst_ : 0; }
  std::size_t blocks() const { return energies_.size(); }

  static constexpr std::size_t WINDOW = MAX_ANALYSIS;

 private:
  std::vector<double> energies_;
  double total_ = 0;
  double bestTotal_ = 0;
  std::size_t bestFirst_ = 0;
};

// LoudestWindow over a whole list of block energies.
std::size_t loudestWindow(const std::vector<double>& energies);

// First sample of the stretch to analyse in a signal at the working rate: 0 when the signal
// is not longer than MAX_SAMPLES.
std::size_t loudestStretch(std::span<const float> x);

// The signal at the working rate, cut to its loudest stretch when longer. Only the stretch
// is ever held at the working rate: the energies of the rest are measured block by block.
struct WorkingSignal {
  std::span<const float> x;  // the analysed samples
  std::size_t start = 0;     // their first sample's index in the whole converted signal
  uint64_t length = 0;       // length of the whole converted signal
};
WorkingSignal workingSignal(std::span<const float> samples, double sampleRate,
                            std::vector<float>& storage);

}  // namespace orlenna
