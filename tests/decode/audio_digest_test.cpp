// The fingerprint that tells whether writing a tag left the audio as it was: the same samples give
// the same digest however the decoder cut them into blocks, and any changed or moved sample gives
// another.
#include "audio_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orlenna::decoding {
namespace {

AudioDigest digestInBlocks(const std::vector<float>& stereo, const std::vector<std::size_t>& blockFrames) {
  DigestBuilder builder;
  builder.begin({44100, 2, stereo.size() / 2});
  std::size_t frame = 0;
  for (std::size_t n : blockFrames) {
    builder.add(stereo.data() + 2 * frame, n);
    frame += n;
  }
  builder.add(stereo.data() + 2 * frame, stereo.size() / 2 - frame);
  return builder.digest();
}

TEST(AudioDigest, TheSameSamplesInAnyBlocksAndNoOtherSamples) {
  std::vector<float> x(2 * 1001);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
  const AudioDigest whole = digestInBlocks(x, {});
  EXPECT_EQ(whole.frames, 1001u);
  for (const std::vector<std::size_t>& blocks :
       std::vector<std::vector<std::size_t>>{{1, 1, 1}, {3, 500}, {7, 0, 64, 129}, {1000}})
    EXPECT_EQ(digestInBlocks(x, blocks), whole);

  std::vector<float> changed = x;
  changed[1337] = std::nextafter(changed[1337], 2.0f);
  EXPECT_NE(digestInBlocks(changed, {}).hash, whole.hash);
  std::vector<float> swapped = x;
  std::swap(swapped[0], swapped[8]);  // two words four apart: the same lane, another order
  EXPECT_NE(digestInBlocks(swapped, {}).hash, whole.hash);
  std::swap(swapped[0], swapped[8]);
  std::swap(swapped[0], swapped[2]);  // neighbouring words: two lanes
  EXPECT_NE(digestInBlocks(swapped, {}).hash, whole.hash);
  x.pop_back();
  x.pop_back();
  EXPECT_NE(digestInBlocks(x, {}).hash, whole.hash);  // one frame short
}

}  // namespace
}  // namespace orlenna::decoding
