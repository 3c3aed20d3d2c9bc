// Builds an AudioDigest as blocks are decoded: a 64-bit hash of the samples' bits, fast enough to
// run beside every decoding, made to tell two decodings apart, not to withstand someone forging
// one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "orlenna/decode.h"

namespace orlenna::decoding {

class DigestBuilder {
 public:
  void begin(const AudioFormat& format);
  void add(const float* interleaved, std::size_t frames);
  AudioDigest digest() const;

 private:
  void take(std::uint64_t word);  // into the next lane in turn

  // Consecutive 8-byte words go to the lanes in turn: four independent chains of multiplies
  // keep the processor busy where one chain would wait on each multiply before the next.
  static constexpr std::size_t LANES = 4;
  std::array<std::uint64_t, LANES> lanes_{};
  std::size_t nextLane_ = 0;
  AudioDigest digest_;
};

}  // namespace orlenna::decoding
