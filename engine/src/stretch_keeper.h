// Keeps, of a signal that arrives at the working rate piece by piece, only what the analysis
// can still need: the loudest run of MAX_ANALYSIS seconds so far and the recent samples a
// louder run could still begin in. An hour of audio then needs memory for about three such
// runs instead of all of it. The stretch it ends with is loudestStretch's, bit for bit: the
// block energies are the very same additions, and the same LoudestWindow follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loudest_stretch.h"

namespace orlenna {

class StretchKeeper {
 public:
  // Room for a signal of about this many samples (at most what the keeper ever holds).
  void reserve(std::size_t expectedCount);

  void append(const float* samples, std::size_t count);

  // After the last append: the analysed stretch (the whole signal when it is not longer
  // than MAX_SAMPLES), its first sample's index in the whole signal, the whole length.
  std::vector<float> takeStretch();
  std::size_t start() const;
  std::uint64_t length() const { return total_; }

 private:
  void closeBlock();
  void dropOld();

  LoudestWindow window_;          // over the complete ENERGY_BLOCKs so far
  double blockSum_ = 0;           // of the block being filled, added as blockEnergy does
  std::size_t blockFill_ = 0;

  std::vector<float> recent_;     // samples from recentStart_ on
  std::size_t recentStart_ = 0;
  std::vector<float> best_;       // the loudest window, once it had to leave recent_
  bool bestCopied_ = false;
  std::uint64_t total_ = 0;
};

}  // namespace orlenna
