#include "stretch_keeper.h"

#include <algorithm>

#include "constants.h"
#include "loudest_stretch.h"

namespace orlenna {

void StretchKeeper::reserve(std::size_t expectedCount) {
  recent_.reserve(std::min(expectedCount, 2 * MAX_SAMPLES + ENERGY_BLOCK));
}

void StretchKeeper::append(const float* samples, std::size_t count) {
  while (count > 0) {
    // Up to the end of the current energy block at a time, so that a completed block is
    // scored before the next one begins.
    const std::size_t take = std::min(count, ENERGY_BLOCK - blockFill_);
    for (std::size_t i = 0; i < take; ++i) blockSum_ += static_cast<double>(samples[i]) * samples[i];
    recent_.insert(recent_.end(), samples, samples + take);
    total_ += take;
    blockFill_ += take;
    samples += take;
    count -= take;
    if (blockFill_ == ENERGY_BLOCK) closeBlock();
  }
}

// A complete block's energy moves the loudest window on; a new leader ends with this block,
// so it lies in recent_.
void StretchKeeper::closeBlock() {
  if (window_.add(blockSum_)) bestCopied_ = false;
  blockSum_ = 0;
  blockFill_ = 0;
  if (recent_.size() >= 2 * MAX_SAMPLES) dropOld();
}

// Forgets the samples no window can use any more: a later window begins at the earliest in
// the block after the newest window's first, and the loudest window so far is copied aside
// before any of it goes. Done only once recent_ holds two stretches' worth, so each sample
// is moved at most about once.
void StretchKeeper::dropOld() {
  const std::size_t blocks = window_.blocks();
  constexpr std::size_t WINDOW = LoudestWindow::WINDOW;
  const std::size_t nextFirst = blocks + 1 > WINDOW ? blocks + 1 - WINDOW : 0;
  std::size_t keepFrom = nextFirst * ENERGY_BLOCK;
  const std::size_t bestStart = window_.first() * ENERGY_BLOCK;
  if (!bestCopied_ && bestStart < keepFrom) {
    const std::size_t offset = bestStart - recentStart_;
    best_.assign(recent_.begin() + static_cast<std::ptrdiff_t>(offset),
                 recent_.begin() + static_cast<std::ptrdiff_t>(offset + MAX_SAMPLES));
    bestCopied_ = true;
  }
  keepFrom = std::max(keepFrom, recentStart_);
  recent_.erase(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(keepFrom - recentStart_));
  recentStart_ = keepFrom;
}

std::size_t StretchKeeper::start() const {
  return total_ <= MAX_SAMPLES ? 0 : window_.first() * ENERGY_BLOCK;
}

std::vector<float> StretchKeeper::takeStretch() {
  const std::size_t first = start();
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(total_ - first, MAX_SAMPLES));
  // A copied window is one recent_ has already let go of.
  if (bestCopied_) return std::move(best_);
  std::vector<float> out = std::move(recent_);
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(first - recentStart_));
  out.resize(count);
  return out;
}

}  // namespace orlenna
