// The decision's small rules: rounding within the resolution, confidence, rival, alternatives.
#include "alternatives.h"
#include "confidence.h"
#include "loop_snap.h"
#include "round_tempo.h"
#include "search_ladder.h"

#include <gtest/gtest.h>

#include <vector>

namespace orlenna {
namespace {

constexpr double FPS = 86.1328125;

std::vector<float> impulses(std::size_t frames, double bpm) {
  std::vector<float> odf(frames, 0.0f);
  for (double t = 3; t < frames; t += FPS * 60 / bpm) odf[static_cast<std::size_t>(t + 0.5)] = 1;
  return odf;
}

TEST(RoundTempo, TheCoarsestValueWithinOneFrameOverTheStretch) {
  // 30 s = 2584 frames: the resolution at 120 BPM is about 0.0465 BPM.
  struct Case { double played, measured, expected; };
  const Case cases[] = {
      {120, 120.03, 120},        // within the resolution of 120
      {120.3, 120.2987, 120.3},  // too far from 120 and 120.5; 120.3 keeps its grid
      {127.5, 127.49, 127.5},    // 127 is too far, 127.5 is not
      {99.87, 99.8702, 99.9},    // 0.1 steps: 99.9 is 0.03 away, within 0.0386
  };
  for (const Case& c : cases) {
    const std::vector<float> odf = impulses(2584, c.played);
    const ScoredTempo measured = fullScore(odf, FPS, c.measured);
    EXPECT_DOUBLE_EQ(roundTempo(odf, FPS, measured).bpm, c.expected) << c.measured;
  }
}

TEST(RoundTempo, KeepsTheMeasuredTempoWhenTheRoundedGridCollapses) {
  const std::vector<float> odf = impulses(2584, 120.03);
  ScoredTempo measured = fullScore(odf, FPS, 120.03);
  measured.raw *= 2;  // pretend the measured grid were far stronger than any neighbour
  EXPECT_EQ(roundTempo(odf, FPS, measured).bpm, 120.03);
}

TEST(LoopSnap, FilesUnderEightSecondsAreFreeOfTheLevelTest) {
  // Impulses at 120 BPM, and a leader at 75 BPM: 120 is on none of its levels.
  const std::vector<float> odf = impulses(689, 120);
  ScoredTempo leader = fullScore(odf, FPS, 75);
  leader.score = fullScore(odf, FPS, 120).score;  // 120 then easily reaches 0.7 of it
  EXPECT_FALSE(snapToLoop(odf, FPS, 8, leader));  // 16 beats in 8 s = 120 BPM, but unrelated
  const std::optional<LoopFit> free = snapToLoop(odf, FPS, 7.99, leader);
  ASSERT_TRUE(free);
  EXPECT_EQ(free->beats, 16);
  EXPECT_DOUBLE_EQ(free->tempo.bpm, 60.0 * 16 / 7.99);
}

TEST(LoopSnap, OnlyFilesUpToNinetySeconds) {
  const std::vector<float> odf = impulses(2584, 120);
  const ScoredTempo leader = fullScore(odf, FPS, 120.01);
  for (double duration : {0.0, -30.0, 90.01, 300.0}) EXPECT_FALSE(snapToLoop(odf, FPS, duration, leader)) << duration;
  const std::optional<LoopFit> fit = snapToLoop(odf, FPS, 30, leader);  // 60 beats in 30 s
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->beats, 60);
  EXPECT_EQ(fit->tempo.bpm, 120);
}

TEST(Confidence, SharpnessAndLead) {
  struct Case { double raw, rival, mean, expected; };
  const Case cases[] = {
      {2, 0, 1, 0.5 * 0.75 / 1.75 + 0.5},  // twice the mean, no rival: about 0.714
      {3, 1, 1, 1},                        // full sharpness, full lead
      {1.25, 1.25, 1, 0},                  // no sharpness, no lead
      {6, 4, 1, 0.5 + 0.5 * 0.5 / 0.8},    // lead of 1.5
      {1, 2, 1, 0},                        // the rival is stronger: clamped at 0
  };
  for (const Case& c : cases) EXPECT_NEAR(confidence(c.raw, c.rival, c.mean), c.expected, 1e-12) << c.raw << "/" << c.rival;
  EXPECT_EQ(clamp01(-0.5), 0);
  EXPECT_EQ(clamp01(1.5), 1);
  EXPECT_EQ(clamp01(0.25), 0.25);
}

ScoredTempo tempo(double bpm, double raw) { return {bpm, raw, raw, 0, 1}; }

TEST(Rival, TheFirstFinalistMoreThanThreePercentAway) {
  const std::vector<ScoredTempo> finals = {tempo(120, 5), tempo(122, 4), tempo(60, 3), tempo(240, 2)};
  EXPECT_EQ(rivalScore(finals, finals[0]), 3);
  EXPECT_EQ(rivalScore({tempo(120, 5), tempo(121, 4)}, tempo(120, 5)), 0);
}

TEST(Alternatives, FarEnoughInFinalistOrderAtMostThree) {
  const std::vector<ScoredTempo> finals = {tempo(120, 9), tempo(121, 8), tempo(60.004, 7), tempo(240.126, 6),
                                           tempo(80, 5), tempo(180, 4)};
  EXPECT_EQ(alternatives(finals, 120), (std::vector<double>{60, 240.13, 80}));
  EXPECT_EQ(alternatives(finals, 60.5), (std::vector<double>{120, 121, 240.13}));  // 60.004 is within 2%
  EXPECT_TRUE(alternatives({tempo(120, 1)}, 120).empty());
}

}  // namespace
}  // namespace orlenna
