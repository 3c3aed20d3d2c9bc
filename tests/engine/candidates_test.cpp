// Candidate tempos: autocorrelation peaks, metrical expansion, whole-bar tempos, and the
// two weights.
#include "acf_candidates.h"
#include "expand_octaves.h"
#include "gacf.h"
#include "loop_candidates.h"
#include "tempo_prior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orlenna {
namespace {

constexpr double FPS = 86.1328125;

TEST(ExpandOctaves, LevelsInOrderWithinRange) {
  const std::vector<double> in = {120};
  // A peak is followed by its half, double, two thirds, three halves and third, in that order. The
  // 40 stays because the lower limit is inclusive.
  EXPECT_EQ(expandOctaves(in), (std::vector<double>{120, 60, 240, 80, 180, 40}));  // 360 is out
}

TEST(ExpandOctaves, NearDuplicatesAndOutOfRangePeaksDrop) {
  // 300 BPM is out of range itself; its half survives. 121 is within 1% of 120.
  const std::vector<double> in = {300, 120, 121};
  const std::vector<double> out = expandOctaves(in);
  // Results follow the order of the input peaks. 300 leaves 150, 200 and 100, since 600 and 450
  // are too fast; the in-range levels of 121, such as 60.5 and 181.5, lie within 1% of those from
  // 120 and drop.
  EXPECT_EQ(out, (std::vector<double>{150, 200, 100, 120, 60, 240, 80, 180, 40}));
}

TEST(LoopCandidates, WholeBarsOfAnEightSecondFile) {
  const std::vector<LoopCandidate> loops = loopCandidates(8);
  ASSERT_EQ(loops.size(), 7u);  // 4 beats (30 BPM) below the range, 36 (270 BPM) ends it
  for (std::size_t i = 0; i < loops.size(); ++i) {
    EXPECT_EQ(loops[i].beats, 8 + 4 * static_cast<int>(i));
    EXPECT_DOUBLE_EQ(loops[i].bpm, 60.0 * loops[i].beats / 8);
  }
  EXPECT_DOUBLE_EQ(loops.front().bpm, 60);
  EXPECT_DOUBLE_EQ(loops.back().bpm, 240);
  // At 90 s one beat is worth 2/3 BPM, so 40 BPM is exactly 60 beats and 250 BPM is 375, cut to
  // 372 as a multiple of four: (372 - 60) / 4 + 1 = 79.
  EXPECT_EQ(loopCandidates(90).size(), 79u);  // 60 to 372 beats
}

TEST(TempoPrior, ValuesAroundTheCentre) {
  struct Case { double bpm, weight; };
  const Case cases[] = {{125, 1}, {120, 0.998}, {87, 0.845}, {174, 0.869},
                        {62.5, 0.539}, {250, 0.539}, {40, 0.189}};
  for (const Case& c : cases) EXPECT_NEAR(tempoPrior(c.bpm), c.weight, 5e-4) << c.bpm;
  EXPECT_EQ(tempoPrior(125), 1.0);
  EXPECT_EQ(tempoPrior(62.5), tempoPrior(250));  // symmetric in octaves
}

TEST(AltPenalty, PowerOfTheAlternation) {
  // An absent alternation is neutral, just like equal beats.
  EXPECT_EQ(altPenalty(std::nullopt), 1.0);
  EXPECT_EQ(altPenalty(1.0), 1.0);
  EXPECT_EQ(altPenalty(0.0), 0.0);
  EXPECT_NEAR(altPenalty(0.5), std::pow(0.5, 1.2), 1e-15);
}

TEST(Gacf, PeriodicImpulsesPeakAtTheirPeriod) {
  std::vector<float> x(400, 0.0f);
  for (std::size_t i = 0; i < x.size(); i += 40) x[i] = 1;
  const std::vector<double> acf = gacf(x, 120);
  ASSERT_EQ(acf.size(), 121u);
  EXPECT_GT(acf[40], acf[39]);
  EXPECT_GT(acf[40], acf[41]);
  // At half a period, or one and a half, the shifted impulses fall on silence.
  EXPECT_GT(acf[40], acf[20]);
  EXPECT_GT(acf[80], acf[60]);
}

TEST(AcfCandidates, ImpulsesEveryHalfSecondGive120First) {
  std::vector<float> odf(2000, 0.0f);
  const double period = FPS * 60 / 120;  // 43.066 frames
  for (double t = 5; t < odf.size(); t += period) odf[static_cast<std::size_t>(t + 0.5)] = 1;
  const std::vector<double> tempos = acfCandidates(odf, FPS);
  ASSERT_FALSE(tempos.empty());
  ASSERT_LE(tempos.size(), 10u);
  // Rounding puts the impulses 43 or 44 frames apart. A lag of 43 is 120.2 BPM and 44 is 117.5, so
  // the tolerance admits only the first.
  EXPECT_NEAR(tempos.front(), 120, 1.5);
}

TEST(AcfCandidates, NoneOnShortOrFeaturelessEnvelopes) {
  EXPECT_TRUE(acfCandidates(std::vector<float>(23, 1.0f), FPS).empty());  // lagMax <= lagMin + 1
  const std::vector<float> flat(1000, 0.0f);
  EXPECT_TRUE(acfCandidates(flat, FPS).empty());  // no interior peak
}

}  // namespace
}  // namespace orlenna
