#include "resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orlenna {
namespace {

// A ramp x[k] = k makes every output readable: a centred mean gives its centre, a linear
// interpolation gives the position itself.
std::vector<float> ramp(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t k = 0; k < n; ++k) x[k] = static_cast<float>(k);
  return x;
}

TEST(Resample, LengthsAndValuesPerRate) {
  struct Case { double rate; std::size_t in, out; int half; };
  // out = floor(in / ratio); half = floor(ratio / 2) above a ratio of 1.5, else interpolation.
  const Case cases[] = {
      {44100, 44101, 22050, 1},  // ratio 2: 3-sample mean
      {48000, 48001, 22050, 1},  // ratio 2.1769: 3-sample mean
      {96000, 96001, 22050, 2},  // ratio 4.3537: 5-sample mean
      {32000, 32001, 22050, 0},  // ratio 1.4512: linear interpolation
      {16000, 16000, 22050, 0},
      {8000, 8000, 22050, 0},
  };
  for (const Case& c : cases) {
    const std::vector<float> x = ramp(c.in);
    std::vector<float> storage;
    const std::span<const float> y = resample(x, c.rate, 22050, storage);
    ASSERT_EQ(y.size(), c.out) << c.rate;
    const double ratio = c.rate / 22050;
    for (std::size_t i = 1; i + 1 < y.size(); i += 997) {
      const double pos = static_cast<double>(i) * ratio;
      const double expected = c.half > 0 ? std::floor(pos + 0.5) : pos;
      EXPECT_NEAR(y[i], expected, 1e-3 * std::max(1.0, expected)) << c.rate << " at " << i;
    }
  }
}

TEST(Resample, FirstOutputAt44100AveragesTheTwoSamplesThatExist) {
  const std::vector<float> x = {3, 5, 10, 20, 30, 0, 0, 0};
  std::vector<float> storage;
  const std::span<const float> y = resample(x, 44100, 22050, storage);
  ASSERT_EQ(y.size(), 4u);
  EXPECT_FLOAT_EQ(y[0], 4);                 // (3 + 5) / 2: sample -1 does not exist
  EXPECT_FLOAT_EQ(y[1], (5 + 10 + 20) / 3.0f);
  EXPECT_FLOAT_EQ(y[2], (20 + 30 + 0) / 3.0f);
}

TEST(Resample, RatesWithinOneHertzPassUnchangedWithoutACopy) {
  const std::vector<float> x = ramp(1000);
  std::vector<float> storage;
  for (double rate : {22050.0, 22049.01, 22050.99}) {
    const std::span<const float> y = resample(x, rate, 22050, storage);
    EXPECT_EQ(y.data(), x.data()) << rate;
    EXPECT_EQ(y.size(), x.size());
  }
  EXPECT_NE(resample(x, 22051, 22050, storage).data(), x.data());
}

TEST(Resample, EmptyAndTinyInputs) {
  std::vector<float> storage;
  EXPECT_TRUE(resample({}, 44100, 22050, storage).empty());
  const std::vector<float> one = {1};
  EXPECT_TRUE(resample(one, 44100, 22050, storage).empty());  // floor(1 / 2) = 0
  EXPECT_EQ(resample(one, 11025, 22050, storage).size(), 2u);
}

}  // namespace
}  // namespace orlenna
