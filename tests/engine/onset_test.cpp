// The filterbank's layout, the envelope's framing and the normalisation.
#include "constants.h"
#include "input_refusals.h"
#include "log_filterbank.h"
#include "normalize.h"
#include "onset_envelope.h"
#include "orlenna/analyze.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orlenna {
namespace {

// Bin k of a 1024-point transform at 22050 Hz is centred on k * BIN_HZ, so the expected filter
// frequencies below can be written as whole bins.
constexpr double BIN_HZ = 22050.0 / 1024;  // 21.533203125

TEST(LogFilterbank, LayoutAtTheWorkingRate) {
  int trials = 0;
  // Candidates a twelfth of an octave apart from 30 Hz: step 102 is 30 * 2^8.5 = 10861 Hz and step
  // 103 would pass 10925, hence 103 trials. Low down, neighbouring steps round to the same bin,
  // and dropping those repeats leaves 76 centres.
  const std::vector<int> centres = logFilterbankCentres(1024, SR, 12, 30, 10925, &trials);
  EXPECT_EQ(trials, 103);
  ASSERT_EQ(centres.size(), 76u);
  for (int b = 1; b <= 22; ++b) EXPECT_EQ(centres[b - 1], b);  // every bin from 1 to 22
  EXPECT_EQ(std::vector<int>(centres.begin() + 22, centres.begin() + 27),
            (std::vector<int>{24, 25, 27, 28, 30}));
  EXPECT_EQ(centres[74], 476);
  EXPECT_EQ(centres[75], 504);

  // The limit comes to the same 10925 Hz as above. Each filter spans three consecutive centres and
  // weighs nothing at the outer two, so 76 centres make 74 filters.
  const std::vector<BandFilter> filters = logFilterbank(1024, SR, 12, 30, std::min(11000.0, SR / 2 - 100));
  ASSERT_EQ(filters.size(), 74u);
  EXPECT_EQ(filters.front().start, 1);
  EXPECT_EQ(filters.front().w, (std::vector<float>{0, 1, 0}));  // bins 1-2-3
  EXPECT_DOUBLE_EQ(filters.front().hz, 2 * BIN_HZ);              // 43.07 Hz
  EXPECT_EQ(filters.back().start, 449);                           // bins 449-476-504
  EXPECT_EQ(filters.back().w.size(), 504u - 449 + 1);
  EXPECT_EQ(filters.back().w[476 - 449], 1.0f);
  EXPECT_EQ(filters.back().w.back(), 0.0f);
  EXPECT_DOUBLE_EQ(filters.back().hz, 476 * BIN_HZ);  // 10249.80 Hz

  // The low band's filters peak on bins 2 to 10, which makes nine; bin 11 lies at 236.87 Hz,
  // already past 220.
  const auto low = std::count_if(filters.begin(), filters.end(), [](const BandFilter& f) { return f.hz < 220; });
  EXPECT_EQ(low, 9);
  EXPECT_DOUBLE_EQ(filters[8].hz, 10 * BIN_HZ);  // 215.33 Hz, the top of the low band
}

TEST(OnsetEnvelope, FrameCountsAndShortestInput) {
  struct Case { std::size_t samples, frames; };
  // Past the first 1024 samples each further 256 add a frame: 26460 gives 1 + floor(25436 / 256) =
  // 100. Shorter input, even none, still counts as one frame.
  const Case cases[] = {{0, 1}, {1023, 1}, {1024, 1}, {1279, 1}, {1280, 2}, {26460, 100}, {6615000, 25836}};
  for (const Case& c : cases) EXPECT_EQ(envelopeFrames(c.samples), c.frames) << c.samples;

  const std::vector<float> x = testsignals::clickTrack(120, 1.2, SR);
  ASSERT_EQ(x.size(), MIN_SAMPLES);
  const OnsetEnvelope env = onsetEnvelope(x, SR);
  EXPECT_EQ(env.odf.size(), 100u);
  EXPECT_EQ(env.low.size(), 100u);
  EXPECT_DOUBLE_EQ(env.fps, 86.1328125);
}

TEST(OnsetEnvelope, FirstValueIsZeroAndOnsetsStandOut) {
  const std::vector<float> x = testsignals::kickHat(120, 5, SR);
  const OnsetEnvelope env = onsetEnvelope(x, SR);
  EXPECT_EQ(env.odf[0], 0.0f);
  EXPECT_EQ(env.low[0], 0.0f);
  // Kicks every 0.5 s from 0.1 s: the flux peaks within a few frames after each.
  const std::size_t kick = static_cast<std::size_t>(1.1 * env.fps);
  const float peak = *std::max_element(env.odf.begin() + kick - 1, env.odf.begin() + kick + 5);
  // Frames 124 to 133, about 1.44 to 1.54 s, fall after the off-beat hat of 1.35 s has ended and
  // before the kick at 1.6 s.
  const float between = *std::max_element(env.odf.begin() + kick + 30, env.odf.begin() + kick + 40);
  EXPECT_GT(peak, 5 * between);
}

TEST(OnsetEnvelope, NothingInTheLowBandGivesAZeroLowEnvelope) {
  const std::vector<float> x = testsignals::quietHighTicks(120, 5, SR);
  const OnsetEnvelope env = onsetEnvelope(x, SR);
  EXPECT_TRUE(std::all_of(env.low.begin(), env.low.end(), [](float v) { return v == 0; }));
  EXPECT_GT(*std::max_element(env.odf.begin(), env.odf.end()), 0.0f);
  // An all-zero envelope has an RMS of 0, so scaling to unit RMS must not turn it into NaN.
  const std::vector<float> low = normalize(env.low, env.fps);
  EXPECT_TRUE(std::all_of(low.begin(), low.end(), [](float v) { return v == 0; }));
}

TEST(Normalize, SilenceStaysZeroAndEmptyStaysEmpty) {
  const std::vector<float> zeros(500, 0.0f);
  const std::vector<float> out = normalize(zeros, 86.1328125);
  ASSERT_EQ(out.size(), 500u);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
  EXPECT_TRUE(normalize({}, 86.1328125).empty());
}

TEST(Normalize, RemovesTheLevelAndScalesToUnitRms) {
  // A constant level with a spike every 43 frames: only the spikes survive.
  std::vector<float> odf(2000, 3.0f);
  // 47 of the 2000 frames carry a spike, about half a second apart, so unit RMS needs spikes of
  // roughly sqrt(2000 / 47) = 6.5.
  for (std::size_t i = 0; i < odf.size(); i += 43) odf[i] = 8.0f;
  const std::vector<float> out = normalize(odf, 86.1328125);
  double squares = 0;
  for (float v : out) squares += static_cast<double>(v) * v;
  EXPECT_NEAR(squares / out.size(), 1.0, 1e-5);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The comparison with zero is exact: frames at the constant level may keep neither a rounding
    // residue nor a negative value.
    if (i % 43 == 0) EXPECT_GT(out[i], 0.0f) << i;
    else EXPECT_EQ(out[i], 0.0f) << i;
  }
}

}  // namespace
}  // namespace orlenna
