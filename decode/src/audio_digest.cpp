#include "audio_digest.h"

#include <cstdint>
#include <cstring>

namespace orlenna::decoding {

namespace {

constexpr std::uint64_t MULTIPLIER = 0x9e3779b97f4a7c15ull;  // 2^64 divided by the golden ratio

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * MULTIPLIER;
  return hash ^ (hash >> 29);
}

}  // namespace

void DigestBuilder::begin(const AudioFormat& format) {
  digest_ = {};
  digest_.sampleRate = format.sampleRate;
  digest_.channels = format.channels;
  std::uint64_t rateBits = 0;
  std::memcpy(&rateBits, &format.sampleRate, sizeof rateBits);
  digest_.hash = mix(mix(0, rateBits), static_cast<std::uint64_t>(format.channels));
}

void DigestBuilder::add(const float* interleaved, std::size_t frames) {
  const std::size_t count = frames * static_cast<std::size_t>(digest_.channels);
  std::uint64_t hash = digest_.hash;
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    std::uint64_t word = 0;
    std::memcpy(&word, interleaved + i, sizeof word);
    hash = mix(hash, word);
  }
  if (i < count) {
    std::uint32_t last = 0;
    std::memcpy(&last, interleaved + i, sizeof last);
    hash = mix(hash, last);
  }
  digest_.hash = hash;
  digest_.frames += frames;
}

}  // namespace orlenna::decoding
