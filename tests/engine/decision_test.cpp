// The decision's small rules: rounding within the resolution, the loop fit, the confidence's range.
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

TEST(LoopSnap, KeepingTheLevelLeavesWholeBarsOnOtherLevelsAlone) {
  // Impulses at 120 BPM over 30 s (60 beats, 15 bars) and a leader at half of it.
  const std::vector<float> odf = impulses(2584, 120);
  const ScoredTempo leader = fullScore(odf, FPS, 60.01);
  const std::optional<LoopFit> related = snapToLoop(odf, FPS, 30, leader);
  ASSERT_TRUE(related);
  EXPECT_EQ(related->beats, 60);
  // 60 BPM would be 30 beats, not whole bars: on the leader's own level nothing fits.
  EXPECT_FALSE(snapToLoop(odf, FPS, 30, leader, true));
}

TEST(LoopSnap, ANearlyWholeBarLengthDoesNotPullTheGridOffTheBeats) {
  // A minute of impulses at 120 BPM in a file of 60.1 s: 120 beats would be 119.80 BPM,
  // inside the tolerance, but that grid drifts a tenth of a second off the beats.
  const std::vector<float> odf = impulses(5177, 120);
  const ScoredTempo leader = fullScore(odf, FPS, 120);
  EXPECT_FALSE(snapToLoop(odf, FPS, 60.1, leader, true));
  // The same beats in a file of exactly 60 s are a loop of 120 beats.
  const std::optional<LoopFit> loop = snapToLoop(odf, FPS, 60, fullScore(odf, FPS, 120.01), true);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->tempo.bpm, 120);
}

TEST(Confidence, LimitedToZeroToOne) {
  EXPECT_EQ(clamp01(-0.5), 0);
  EXPECT_EQ(clamp01(1.5), 1);
  EXPECT_EQ(clamp01(0.25), 0.25);
}

}  // namespace
}  // namespace orlenna
