// Builds an AudioDigest as blocks are decoded: a 64-bit hash of the samples' bits, fast enough to
// run beside every decoding (a few hundred megabytes a second), made to tell two decodings apart,
// not to withstand someone forging one.
#pragma once

#include <cstddef>

#include "orlenna/decode.h"

namespace orlenna::decoding {

class DigestBuilder {
 public:
  void begin(const AudioFormat& format);
  void add(const float* interleaved, std::size_t frames);
  const AudioDigest& digest() const { return digest_; }

 private:
  AudioDigest digest_;
};

}  // namespace orlenna::decoding
