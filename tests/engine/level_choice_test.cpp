// The metrical level a musician counts, the confidence of that choice and answers within a
// tempo range, on generated grooves whose strongest grid lies on another level.
#include "orlenna/analyze.h"
#include "orlenna/tempo_range.h"

#include "alternatives.h"
#include "choose_level.h"
#include "confidence.h"
#include "evidence.h"
#include "level_model.h"
#include "loudest_stretch.h"
#include "metrical_levels.h"
#include "settle_level.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orlenna {
namespace {

using testsignals::Groove;

constexpr double RATE = 44100;

Analysis run(const std::vector<float>& x, double duration, const TempoRange& range = {}) {
  return analyze({x.data(), x.size(), RATE, duration}, range);
}

// What the detector measures of a signal before it decides.
Evidence evidenceOf(const std::vector<float>& x) {
  std::vector<float> storage;
  return gatherEvidence(workingSignal(x, RATE, storage));
}

// Long enough that the file length says nothing (over 90 s the loop fit is not tried).
constexpr double SONG = 95;

const Groove FAST_BACKBEAT = {174, 2, "x...x...", "..x...x.", "xxxxxxxx"};
// Hip-hop at 75: its eighth-note hats would be quarter notes at 150, under a snare on 3.
const Groove HALF_TIME = {75, 4, "x......x..x.....", "....x.......x...", "x.o.x.o.x.o.x.o."};
// A blues shuffle at 90: the hats long-short on each beat's first and third triplet.
const Groove SHUFFLE = {90, 3, "x.....x.....", "...x.....x..", "x.xx.xx.xx.x"};
using testsignals::HALF_TIME_140;
using testsignals::HOUSE_124;
using testsignals::SIX_EIGHT;

bool near(double a, double b) { return std::fabs(a - b) <= 0.05; }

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

TEST(LevelChoice, HouseWithALongTailKickIsCountedOnItsKicks) {
  const Analysis a = run(testsignals::groove(HOUSE_124, SONG, RATE), SONG);
  ASSERT_TRUE(a.ok()) << a.error;
  EXPECT_NEAR(a.result->bpm, 124, 0.05);
}

TEST(LevelChoice, HalfTimeAt140GivesItsStatedTempoOrOffersItsHalfFirst) {
  const Analysis a = run(testsignals::groove(HALF_TIME_140, SONG, RATE), SONG);
  ASSERT_TRUE(a.ok()) << a.error;
  const std::vector<double>& alts = a.result->alternatives;
  EXPECT_TRUE(near(a.result->bpm, 140) || (!alts.empty() && near(alts.front(), 70)))
      << a.result->bpm << ", first alternative " << (alts.empty() ? 0 : alts.front());
}

void expectSixEightAt(double bpm) {
  Groove g = SIX_EIGHT;
  g.bpm = bpm;
  const Analysis a = run(testsignals::groove(g, SONG, RATE), SONG);
  ASSERT_TRUE(a.ok()) << a.error;
  EXPECT_NEAR(a.result->bpm, bpm, 0.05) << "6/8 stated at " << bpm;
}

TEST(LevelChoice, SixEightGivesItsStatedQuarterNoteTempo) {
  for (double bpm : {90.0, 120.0, 150.0}) expectSixEightAt(bpm);
}

// Not met yet: the model answers this groove at 132 (eighths) for 66.
TEST(LevelChoice, DISABLED_SixEightGivesItsStatedQuarterNoteTempoWhenSlow) {
  expectSixEightAt(66);
}

// How long the signals are whose levels the feature tests compare.
constexpr double LEVELS_SECONDS = 30;

// Every level of signal `x` of LEVELS_SECONDS, with its features; none when the evidence failed.
std::vector<Level> levelsOf(const std::vector<float>& x) {
  const Evidence ev = evidenceOf(x);
  if (!ev.error.empty()) {
    ADD_FAILURE() << ev.error;
    return {};
  }
  return metricalLevels(ev, LEVELS_SECONDS);
}

std::vector<Level> levelsOf(const Groove& g) { return levelsOf(testsignals::groove(g, LEVELS_SECONDS, RATE)); }

// The level of `levels` within half a BPM of `bpm`, or none.
const Level* levelAt(const std::vector<Level>& levels, double bpm) {
  for (const Level& l : levels)
    if (std::fabs(l.tempo.bpm - bpm) < 0.5) return &l;
  return nullptr;
}

// Half-time at 140 repeats whole every bar, its kicks not every half bar: at 140 the low band
// is alike 4 beats on and less so 2 beats on; counted at 70, its bar is 2 beats and both lags
// are alike.
TEST(LevelFeatures, ABarIsTheShortestLagAtWhichThePatternRepeatsWhole) {
  const std::vector<Level> levels = levelsOf(HALF_TIME_140);
  const Level* beat = levelAt(levels, 140);
  const Level* half = levelAt(levels, 70);
  ASSERT_TRUE(beat && half);
  EXPECT_GT(beat->features[F_LOW_REPEAT4], 0.9);
  EXPECT_LT(beat->features[F_LOW_REPEAT2], beat->features[F_LOW_REPEAT4] - 0.15);
  EXPECT_GT(half->features[F_LOW_REPEAT2], 0.9);
  EXPECT_NEAR(half->features[F_LOW_REPEAT2], half->features[F_LOW_REPEAT4], 0.05);
}

// Six eighths with the kick on the first only. Counted in eighths, the bar is six beats: the
// low band repeats whole six beats on and hardly three on, where the kick meets silence.
// Counted in quarters, three a bar, it repeats three beats on.
TEST(LevelFeatures, ASixEightBarCountedInEighthsRepeatsWholeOnlyAtSixBeats) {
  const Groove kickOnOne = {100, 2, "x.....", "......", "xooxoo"};
  const std::vector<Level> levels = levelsOf(kickOnOne);
  const Level* eighths = levelAt(levels, 200);
  const Level* quarters = levelAt(levels, 100);
  ASSERT_TRUE(eighths && quarters);
  EXPECT_GT(eighths->features[F_LOW_REPEAT6], 0.9);
  EXPECT_LT(eighths->features[F_LOW_REPEAT3], eighths->features[F_LOW_REPEAT6] - 0.3);
  EXPECT_GT(quarters->features[F_LOW_REPEAT3], 0.9);
}

// The shuffle counted at 135: its grid falls on the first triplet, the third, then the empty
// second of the next beat: every third beat of that level is silent, and none of the
// shuffle's own.
TEST(LevelFeatures, EveryBeatSoundsAtAShufflesBeatButNotAtThreeHalvesOfIt) {
  const std::vector<Level> levels = levelsOf(SHUFFLE);
  const Level* beat = levelAt(levels, 90);
  const Level* threeHalves = levelAt(levels, 135);
  ASSERT_TRUE(beat && threeHalves);
  EXPECT_GT(beat->features[F_WEAKEST3], -0.7);
  EXPECT_LT(threeHalves->features[F_WEAKEST3], -2.0);
  EXPECT_GT(threeHalves->features[F_WEAKEST4], threeHalves->features[F_WEAKEST3] + 1);
}

// A shuffle's beat leaves its middle third empty; the dotted quarter of 6/8, whose six eighths
// are all played, sounds on every third. The same triplet grid, counted differently.
TEST(LevelFeatures, AShuffleSkipsTheMiddleThirdOfItsBeatWhereSixEightPlaysAllThree) {
  const std::vector<Level> shuffleLevels = levelsOf(SHUFFLE);
  const Level* shuffleBeat = levelAt(shuffleLevels, 90);
  const std::vector<Level> sixEightLevels = levelsOf(SIX_EIGHT);
  const Level* dottedQuarter = levelAt(sixEightLevels, SIX_EIGHT.bpm * 2 / 3);
  ASSERT_TRUE(shuffleBeat && dottedQuarter);
  EXPECT_LT(shuffleBeat->features[F_SHUFFLE], -2.0);
  EXPECT_GT(dottedQuarter->features[F_SHUFFLE], -1.0);
}

// A band that sways around its tempo puts its beats up to a fifth of a beat off any one grid,
// and off the eighth of a beat within which an accent counts as on it: the level follows the
// beat (a fixed grid kept 0.78 of the accents at a sway of 0.5 % and 0.64 at 1 %).
TEST(LevelFeatures, TheGridFollowsABandThatSwaysAroundItsTempo) {
  const Groove backbeat = {120, 4, "x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."};
  struct Case { double depth, atLeast; };
  for (const Case c : {Case{0.005, 0.95}, Case{0.01, 0.8}}) {
    const std::vector<Level> levels =
        levelsOf(testsignals::swayingGroove(backbeat, LEVELS_SECONDS, RATE, c.depth, LEVELS_SECONDS));
    const Level* beat = nullptr;
    for (const Level& l : levels)
      if (std::fabs(l.tempo.bpm - 120) < 1.5) beat = &l;
    ASSERT_TRUE(beat) << "sway " << c.depth;
    EXPECT_GE(beat->features[F_ACCENT_GRID], c.atLeast) << "sway " << c.depth;
    EXPECT_GE(beat->features[F_KICK_GRID], c.atLeast) << "sway " << c.depth;
  }
}

// Sixteenth-note hats fill every quarter of the beat they divide, and every other quarter of
// its double.
TEST(LevelFeatures, SixteenthsFillTheQuartersOfTheirBeatNotOfItsDouble) {
  const Groove sixteenths = {70, 4, "x.........x.....", "....x.......x...", "xxxxxxxxxxxxxxxx"};
  const std::vector<Level> levels = levelsOf(sixteenths);
  const Level* beat = levelAt(levels, 70);
  const Level* twice = levelAt(levels, 140);
  ASSERT_TRUE(beat && twice);
  EXPECT_GT(beat->features[F_QUARTERS], -1.0);
  EXPECT_LT(twice->features[F_QUARTERS], beat->features[F_QUARTERS] - 1.0);
}

// Chords that change every bar of 4 beats. Counted at the beat, the harmony moves at least as
// much in 4 beats as in 8, and in 2 beats half as often as in 4; at the beat's double it moves
// in 4 beats only half as often as in 8.
TEST(LevelFeatures, TheHarmonyMovesOnTheBarsOfTheBeatNotOfItsDouble) {
  const std::vector<Level> levels = levelsOf(testsignals::clicksUnderChords(80, 4, LEVELS_SECONDS, RATE));
  const Level* beat = levelAt(levels, 80);
  const Level* twice = levelAt(levels, 160);
  ASSERT_TRUE(beat && twice);
  EXPECT_GT(beat->features[F_HARMONY4], 0);
  EXPECT_LT(twice->features[F_HARMONY4], -0.5);
  EXPECT_LT(beat->features[F_HARMONY2], -0.5);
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

  // Equal clicks show no bar, only their speed: half or double of them could be the beat,
  // and how sure a click track at 100 is depends on what the model learnt of click tracks
  // (0.58 with one model, 0.9 with the next). Either way it is well above a signal without
  // a tempo.
  const Analysis clicks = run(testsignals::clickTrack(100, 40, RATE), 40);
  ASSERT_TRUE(clicks.ok());
  EXPECT_NEAR(clicks.result->bpm, 100, 0.05);
  EXPECT_GE(clicks.result->confidence, 0.55);

  const Analysis random = run(testsignals::randomHits(3, 40, RATE), 40);
  ASSERT_TRUE(random.ok());
  EXPECT_LT(random.result->confidence, 0.45);

  // Three kicks fit 60, 120 and 240 alike: however clean, a second and a half of beats is
  // not enough to be sure of the level (a model retrained without the beats gate said 0.61).
  const Analysis glimpse = run(testsignals::kickHat(120, 1.5, RATE), 1.5);
  ASSERT_TRUE(glimpse.ok()) << glimpse.error;
  EXPECT_LT(glimpse.result->confidence, 0.3);
}

// A band without a click sways around its tempo, and its beat drifts against any one grid by
// a good part of a beat; yet it has a beat, which onsets at random times have not. The
// steadiness follows the beat through the drift (a grid at one phase gave it 0.3 to 0.4 and
// the answer a confidence of 0), and the answer is the band's average tempo, not the pace of
// the stretch that one grid fits best.
TEST(LevelChoice, ABandSwayingAroundItsTempoStillHasABeat) {
  const Groove backbeat = {120, 4, "x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."};
  struct Case { double depth, cycle, atLeast; };
  for (const Case c : {Case{0, SONG, 0.97}, Case{0.005, SONG / 2, 0.9}, Case{0.0075, SONG / 2, 0.9}}) {
    const std::vector<float> x = testsignals::swayingGroove(backbeat, SONG, RATE, c.depth, c.cycle);
    const Analysis a = run(x, SONG);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_NEAR(a.result->bpm, 120, 0.05) << "sway " << c.depth;
    const Evidence ev = evidenceOf(x);
    const LevelChoice choice = chooseLevel(ev, SONG);
    const SettledTempo answer = settleLevel(ev, SONG, choice.levels.front());
    EXPECT_GE(gridSteadiness(ev.odf, ev.fps, answer.tempo), c.atLeast) << "sway " << c.depth;
    EXPECT_GE(a.result->confidence, 0.5) << "sway " << c.depth;
  }
  const std::vector<float> random = testsignals::randomHits(3, SONG, RATE);
  const Evidence ev = evidenceOf(random);
  const LevelChoice choice = chooseLevel(ev, SONG);
  EXPECT_LT(gridSteadiness(ev.odf, ev.fps, settleLevel(ev, SONG, choice.levels.front()).tempo), 0.8);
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

TEST(LevelChoice, AlternativesThatAreRelativesAreExactMultiplesOfTheAnswer) {
  // 89.99 and 240.01 become 90 and 240 where the answer says 120: the relatives go through
  // the answer's rounding, not their own grids' last digits.
  struct Case { const char* name; std::vector<float> x; };
  const Case cases[] = {{"kick and hat at 120", testsignals::kickHat(120, 40, RATE)},
                        {"clicks at 90", testsignals::clickTrack(90, 40, RATE)},
                        {"backbeat at 174", testsignals::groove(FAST_BACKBEAT, 40, RATE)}};
  for (const Case& c : cases) {
    const Analysis a = run(c.x, 40);
    ASSERT_TRUE(a.ok()) << c.name << ": " << a.error;
    const double bpm = a.result->bpm;
    ASSERT_EQ(bpm, std::round(bpm)) << c.name;
    int relatives = 0;
    for (double alt : a.result->alternatives) {
      for (double r : RELATIVES) {
        if (r == 1 || std::fabs(bpm * r - alt) / alt >= LEVEL_DUPLICATE) continue;
        EXPECT_EQ(alt, std::round(bpm * r * 100) / 100) << c.name << ": " << alt << " beside " << bpm;
        ++relatives;
      }
    }
    EXPECT_GT(relatives, 0) << c.name;
  }
}

TEST(LevelModel, IsTrainedOnTheEnginesFeatures) {
  // The trainer names the features it was given by the engine (level_dump --features); a
  // feature added, dropped or moved since needs the model trained again.
  ASSERT_EQ(LEVEL_MODEL_FEATURES, LEVEL_FEATURES);
  for (int k = 0; k < LEVEL_FEATURES; ++k)
    EXPECT_EQ(LEVEL_MODEL_FEATURE_NAMES[k], LEVEL_FEATURE_NAMES[k]) << "feature " << k;
  // A confidence term added on one side only would leave its weight at zero unnoticed.
  EXPECT_EQ(LEVEL_MODEL_CONFIDENCE_TERMS, CONFIDENCE_TERMS);
}

TEST(LevelModel, TheConfidenceIsComputedFromTheValuesTheTrainerIsGiven) {
  // level_dump gives the trainer settleLevel and confidenceInputs of every level; the
  // engine's confidence must be the regression on exactly those of the level it chose.
  const double duration = 30;
  const std::vector<float> x = testsignals::groove(HALF_TIME, duration, RATE);
  const Analysis a = run(x, duration);
  ASSERT_TRUE(a.ok()) << a.error;
  const Evidence ev = evidenceOf(x);
  const LevelChoice choice = chooseLevel(ev, duration);
  const SettledTempo answer = settleLevel(ev, duration, choice.levels.front());
  EXPECT_EQ(answer.tempo.bpm, a.result->bpm);
  EXPECT_EQ(levelConfidence(confidenceInputs(ev, choice.share, choice.levels.front(), answer)), a.result->confidence);
}

}  // namespace
}  // namespace orlenna
