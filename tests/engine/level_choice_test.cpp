// The metrical level a musician counts, the confidence of that choice and answers within a
// tempo range, on generated grooves whose strongest grid lies on another level.
#include "orlenna/analyze.h"
#include "orlenna/tempo_range.h"

#include "choose_level.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orlenna {
namespace {

using testsignals::Groove;

constexpr double RATE = 44100;

Analysis run(const std::vector<float>& x, double duration, const TempoRange& range = {}) {
  return analyze({x.data(), x.size(), RATE, duration}, range);
}

// Long enough that the file length says nothing (over 90 s the loop fit is not tried).
constexpr double SONG = 95;

const Groove FAST_BACKBEAT = {174, 2, "x...x...", "..x...x.", "xxxxxxxx"};
// Hip-hop at 75: its eighth-note hats would be quarter notes at 150, under a snare on 3.
const Groove HALF_TIME = {75, 4, "x......x..x.....", "....x.......x...", "x.o.x.o.x.o.x.o."};
// Six eighths a bar, accents on the first and fourth: counted in quarter notes, three a bar,
// as the tempo of a project or a score in 6/8 is written.
const Groove SIX_EIGHT = {100, 2, "x.....", "...x..", "xooxoo"};

TEST(LevelChoice, GroovesGiveTheTempoTheyAreWrittenIn) {
  struct Case { const char* name; Groove groove; };
  const Case cases[] = {
      {"backbeat at 174", FAST_BACKBEAT}, {"half-time at 75", HALF_TIME}, {"6/8 at 100", SIX_EIGHT}};
  for (const Case& c : cases) {
    const Analysis a = run(testsignals::groove(c.groove, SONG, RATE), SONG);
    ASSERT_TRUE(a.ok()) << c.name << ": " << a.error;
    EXPECT_NEAR(a.result->bpm, c.groove.bpm, 0.05) << c.name;
  }
}

TEST(LevelChoice, TheStrongestGridStaysAmongTheAlternatives) {
  // The plain grid search answers the backbeat at 174 with its half.
  const Analysis a = run(testsignals::groove(FAST_BACKBEAT, SONG, RATE), SONG);
  ASSERT_TRUE(a.ok()) << a.error;
  bool half = false;
  for (double alt : a.result->alternatives) half = half || std::fabs(alt - 87) < 0.1;
  EXPECT_TRUE(half);
}

TEST(LevelChoice, CleanSignalsAreSureAndTempolessOnesAreNot) {
  const double loop = 32 * 60 / 127.5;  // eight bars, exactly
  const Analysis looped = run(testsignals::kickHat(127.5, loop, RATE), loop);
  ASSERT_TRUE(looped.ok());
  EXPECT_GE(looped.result->confidence, 0.7);

  const Analysis clicks = run(testsignals::clickTrack(100, 40, RATE), 40);
  ASSERT_TRUE(clicks.ok());
  EXPECT_NEAR(clicks.result->bpm, 100, 0.05);
  EXPECT_GE(clicks.result->confidence, 0.7);

  const Analysis random = run(testsignals::randomHits(3, 40, RATE), 40);
  ASSERT_TRUE(random.ok());
  EXPECT_LT(random.result->confidence, 0.45);
}

TEST(TempoRangeFold, FoldsIntoTheRangeAndLeavesATempoInsideAlone) {
  const std::vector<float> x = testsignals::groove(FAST_BACKBEAT, SONG, RATE);
  struct Case { double min, max, expected; };
  const Case cases[] = {
      {70, 140, 87},    // halved into the range
      {85, 175, 174},   // already inside
      {0, 0, 174},      // no range
      {240, 250, 174},  // no level inside: the answer stays
  };
  for (const Case& c : cases) {
    const Analysis a = run(x, SONG, {c.min, c.max});
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_NEAR(a.result->bpm, c.expected, 0.05) << c.min << "-" << c.max;
  }
  const Analysis slow = run(testsignals::groove(HALF_TIME, SONG, RATE), SONG, {100, 200});
  ASSERT_TRUE(slow.ok());
  EXPECT_NEAR(slow.result->bpm, 150, 0.05);  // doubled into the range
}

TEST(LevelChoice, AlternativesAreFarFromTheAnswerAndIncludeTheStrongestGrid) {
  auto level = [](double bpm, double logit) {
    Level l;
    l.tempo.bpm = bpm;
    l.logit = logit;
    return l;
  };
  const std::vector<Level> levels = {level(174, 3), level(175, 2), level(116, 1), level(348 / 2.0 * 1.5, 0),
                                     level(130.5, -1)};
  // 87 is not among the levels' first three far ones: it takes the last place.
  EXPECT_EQ(levelAlternatives(levels, 174, 87), (std::vector<double>{116, 261, 87}));
  EXPECT_EQ(levelAlternatives(levels, 174, 174), (std::vector<double>{116, 261, 130.5}));
  EXPECT_TRUE(levelAlternatives({level(120, 0)}, 120, 120).empty());
}

}  // namespace
}  // namespace orlenna
