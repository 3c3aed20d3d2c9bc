// Grid scoring, the ladder search, the downbeat, and their tie rules.
#include "find_downbeat.h"
#include "follow_beat.h"
#include "grid_score.h"
#include "search_ladder.h"
#include "tempo_prior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orlenna {
namespace {

constexpr double FPS = 86.1328125;

// One impulse every `period` frames from `first`, strength alternating between `even` and
// `odd` from one impulse to the next.
std::vector<float> impulses(std::size_t frames, double period, double first, float even, float odd) {
  std::vector<float> odf(frames, 0.0f);
  int k = 0;
  for (double t = first; t < frames; t += period, ++k) odf[static_cast<std::size_t>(t + 0.5)] = k % 2 ? odd : even;
  return odf;
}

TEST(GridScore, PhasesAreTheFloatingRemainderOfTheirDefinition) {
  for (double bpm = 40; bpm <= 250.5; bpm += 0.37) {
    const double period = FPS * 60 / bpm;
    for (int steps : {20, 41, 57, 96})
      for (int p = 0; p < steps; ++p) {
        const double direct = std::fmod(std::fmod(period * p / steps, period) + period, period);
        ASSERT_EQ(gridPhase(period, p, steps), direct) << bpm << " " << p << "/" << steps;
      }
  }
}

TEST(GridScore, SlowTemposScoreZeroOnTheShortestEnvelope) {
  const std::vector<float> odf(100, 1.0f);
  // Twice the period reaches 100 frames at 103.359375 BPM and below.
  for (double bpm : {40.0, 80.0, 103.0, 103.359375}) EXPECT_EQ(gridScore(odf, FPS, bpm, 0).score, 0) << bpm;
  EXPECT_GT(gridScore(odf, FPS, 103.4, 0).score, 0);
  EXPECT_GT(gridScore(odf, FPS, 200, 4).score, 0);
}

TEST(GridScore, FindsThePhaseOfAnImpulseTrain) {
  const std::vector<float> odf = impulses(3000, 40, 17, 1, 1);  // 129.2 BPM
  const GridMatch whole = gridScore(odf, FPS, FPS * 60 / 40, 0);
  EXPECT_DOUBLE_EQ(whole.phase, 17);
  EXPECT_DOUBLE_EQ(whole.score, 1);
  EXPECT_DOUBLE_EQ(whole.alt, 1);
  const GridMatch segments = gridScore(odf, FPS, FPS * 60 / 40, 4);
  EXPECT_DOUBLE_EQ(segments.phase, 17);
}

// A beat followed at a grid 0.5 % too fast drifts later by 0.5 % of each period, and the drift
// is measured only where the beat sounds: a gap of silence in the middle does not bend the line.
TEST(FollowBeat, TheDriftAlongTheTrackGivesTheAverageTempo) {
  const double period = FPS * 60 / 120;
  std::vector<float> odf = impulses(static_cast<std::size_t>(60 * FPS), period, 10, 1, 1);
  std::fill(odf.begin() + static_cast<long>(24 * FPS), odf.begin() + static_cast<long>(36 * FPS), 0.0f);
  const double grid = period / 1.005;
  const double drift = averageDrift(followBeat(odf, FPS, grid, 10));
  EXPECT_NEAR(grid * (1 + drift), period, 0.0005 * period);
  EXPECT_EQ(averageDrift(followBeat(odf, FPS, period, 10)), 0);
  // Too short to follow: one constant phase, no drift.
  EXPECT_EQ(averageDrift(followBeat(std::vector<float>(60, 1.0f), FPS, 40, 0)), 0);
}

// A track that eases onto the beat over its first segments after an intro, then holds a
// steady drift: the eased segments are left out of the line. A sway strays from the line
// smoothly and keeps every segment, so its line is the plain least-squares one.
TEST(FollowBeat, SegmentsEasingOntoTheBeatDoNotTiltTheLine) {
  FollowedBeat eased;
  eased.track.seg = 344.5;
  const double slope = 0.2;  // frames a segment
  for (int k = 0; k < 30; ++k) {
    const double wobble = 0.3 * std::sin(1.7 * k);  // the hand's scatter around the line
    eased.track.offsets.push_back(5 + slope * k + wobble + (k == 0 ? 10 : k == 1 ? 6 : 0));
    eased.contrast.push_back(1);
  }
  EXPECT_NEAR(averageDrift(eased) * eased.track.seg, slope, 0.02);

  FollowedBeat sway = eased;
  double st = 0, sy = 0, tt = 0, ty = 0;
  for (int k = 0; k < 30; ++k) sway.track.offsets[static_cast<std::size_t>(k)] = 8 * (1 - std::cos(2 * M_PI * k / 40));
  for (int k = 0; k < 30; ++k) {
    st += k;
    sy += sway.track.offsets[static_cast<std::size_t>(k)];
  }
  for (int k = 0; k < 30; ++k) {
    tt += (k - st / 30) * (k - st / 30);
    ty += (k - st / 30) * (sway.track.offsets[static_cast<std::size_t>(k)] - sy / 30);
  }
  EXPECT_NEAR(averageDrift(sway) * sway.track.seg, ty / tt, 1e-9);
}

TEST(TieRules, EarliestPhaseWinsInSegScore) {
  const std::vector<float> flat(1000, 1.0f);
  const GridMatch g = segScore(flat, 0, 1000, 50, 40);
  EXPECT_EQ(g.phase, 0);
  EXPECT_EQ(g.score, 1);
}

TEST(TieRules, LowestTriedTempoWinsWithinARung) {
  // An empty envelope scores 0 everywhere: the first tried tempo, bpm0 x (1 - span), stands.
  const std::vector<float> zeros(2000, 0.0f);
  const ScoredTempo s = prescore(zeros, FPS, 120);
  EXPECT_DOUBLE_EQ(s.bpm, 120 * (1 - 0.025));
  EXPECT_EQ(s.score, 0);
}

TEST(TieRules, LowestBeatWinsTheDownbeat) {
  const std::vector<float> zeros(2000, 0.0f);
  EXPECT_EQ(findDownbeat(zeros, FPS, 120, 3), 0);
  const std::vector<float> flat(2000, 1.0f);
  EXPECT_EQ(findDownbeat(flat, FPS, 120, 3), 0);
}

TEST(FindDownbeat, TheBeatWithTheMostLowEnd) {
  const double period = FPS * 60 / 120;
  for (int strong = 0; strong < 4; ++strong) {
    std::vector<float> low(3000, 0.0f);
    int k = 0;
    for (double t = 10; t < low.size(); t += period, ++k) low[static_cast<std::size_t>(t)] = k % 4 == strong ? 3 : 1;
    EXPECT_EQ(findDownbeat(low, FPS, 120, 10), strong);
  }
}

TEST(Alternation, EqualBeatsHaveNoPenaltyAndSilentOffBeatsScoreZero) {
  const double period = 40;
  const std::vector<float> equal = impulses(4000, period, 0, 1, 1);
  EXPECT_DOUBLE_EQ(gridScore(equal, FPS, FPS * 60 / period, 0).alt, 1);

  // Impulses every 80 frames, scored at twice their tempo: every odd point falls on silence.
  const std::vector<float> sparse = impulses(4000, 2 * period, 0, 1, 1);
  const double doubled = FPS * 60 / period;
  const GridMatch g = gridScore(sparse, FPS, doubled, 0);
  EXPECT_EQ(g.alt, 0);
  EXPECT_GT(g.score, 0);
  EXPECT_EQ(scoreAt(sparse, FPS, doubled, 0, altPenalty(g.alt)).score, 0);
}

TEST(SearchLadder, RefineHomesInOnAFractionalTempo) {
  const double bpm = 127.5;
  const std::vector<float> odf = impulses(2584, FPS * 60 / bpm, 3, 1, 1);  // 30 s
  const ScoredTempo r = refine(odf, FPS, 126);
  EXPECT_NEAR(r.bpm, bpm, 0.05);
  EXPECT_GT(r.raw, 0);
  const ScoredTempo f = fullScore(odf, FPS, bpm);
  EXPECT_EQ(f.alt, altPenalty(gridScore(odf, FPS, bpm, 4).alt));
  EXPECT_EQ(fullScore(odf, FPS, bpm, 0.5).alt, 0.5);
}

TEST(SearchLadder, OutOfRangeStartGivesTheEmptyResult) {
  const std::vector<float> odf(2000, 1.0f);
  const ScoredTempo s = refine(odf, FPS, 400);  // 388..412: nothing within 40-250
  EXPECT_EQ(s.bpm, 400);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.raw, 0);
  EXPECT_EQ(s.alt, 1);
}

}  // namespace
}  // namespace orlenna
