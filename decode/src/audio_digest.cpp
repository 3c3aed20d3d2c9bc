/*
 * Hashes format and samples into one digest: begin() seeds the lanes from sample rate and channel
 * count, add() spreads sample pairs over them, and digest() folds them together. The lane position
 * carries over between blocks, so cutting the audio differently leaves the hash unchanged as long
 * as each block holds an even number of samples.
 */
#include "audio_digest.h"

#include <cstring>

namespace orlenna::decoding {

namespace {

constexpr std::uint64_t MULTIPLIER = 0x9e3779b97f4a7c15ull;  // 2^64 divided by the golden ratio

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * MULTIPLIER;
  // A multiply carries changes only upwards; the shift brings high bits back down.
  return hash ^ (hash >> 29);
}

std::uint64_t wordAt(const float* p) {
  std::uint64_t word = 0;
  // Copied because a float pointer need not be aligned for an 8-byte load.
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

void DigestBuilder::begin(const AudioFormat& format) {
  digest_ = {};
  digest_.sampleRate = format.sampleRate;
  digest_.channels = format.channels;
  std::uint64_t rateBits = 0;
  std::memcpy(&rateBits, &format.sampleRate, sizeof rateBits);
  const std::uint64_t seed = mix(mix(0, rateBits), static_cast<std::uint64_t>(format.channels));
  for (std::size_t k = 0; k < LANES; ++k) lanes_[k] = mix(seed, k);
  nextLane_ = 0;
}

void DigestBuilder::take(std::uint64_t word) {
  lanes_[nextLane_] = mix(lanes_[nextLane_], word);
  nextLane_ = (nextLane_ + 1) % LANES;
}

void DigestBuilder::add(const float* interleaved, std::size_t frames) {
  const std::size_t count = frames * static_cast<std::size_t>(digest_.channels);
  std::size_t i = 0;
  // Words one by one until the next one is the first lane's, then four at a time.
  for (; nextLane_ != 0 && i + 2 <= count; i += 2) take(wordAt(interleaved + i));
  // With nextLane_ still nonzero, under two samples remain and the loop below is skipped.
  std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  for (; i + 2 * LANES <= count; i += 2 * LANES) {
    a = mix(a, wordAt(interleaved + i));
    b = mix(b, wordAt(interleaved + i + 2));
    c = mix(c, wordAt(interleaved + i + 4));
    d = mix(d, wordAt(interleaved + i + 6));
  }
  // Stored before the tail, since take() works on lanes_. Ten samples from lane 0: four words
  // above, one here, nextLane_ ends at 1.
  lanes_ = {a, b, c, d};
  for (; i + 2 <= count; i += 2) take(wordAt(interleaved + i));
  if (i < count) {  // an odd sample at the block's end counts as a word of its own
    std::uint32_t last = 0;
    std::memcpy(&last, interleaved + i, sizeof last);
    take(last);
  }
  digest_.frames += frames;
}

AudioDigest DigestBuilder::digest() const {
  AudioDigest out = digest_;
  // Works on copies, so add() may continue afterwards.
  std::uint64_t hash = mix(0, nextLane_);
  for (std::uint64_t lane : lanes_) hash = mix(hash, lane);
  out.hash = hash;
  return out;
}

}  // namespace orlenna::decoding
