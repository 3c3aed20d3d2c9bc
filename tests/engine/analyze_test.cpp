// Whole analyses of generated signals with known answers.
#include "constants.h"
#include "input_refusals.h"
#include "loudest_stretch.h"
#include "orlenna/analyze.h"
#include "resample.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace orlenna {
namespace {

using Generator = std::function<std::vector<float>(double bpm, double seconds, double rate)>;

Analysis run(const std::vector<float>& x, double rate, double duration) {
  return analyze({x.data(), x.size(), rate, duration});
}
Analysis run(const std::vector<float>& x, double rate) {
  return run(x, rate, static_cast<double>(x.size()) / rate);
}

// What every result must satisfy, whatever the signal.
void expectWellFormed(const AnalysisResult& r) {
  EXPECT_GE(r.bpm, BPM_MIN);
  EXPECT_LE(r.bpm, BPM_MAX);
  EXPECT_GE(r.confidence, 0);
  EXPECT_LE(r.confidence, 1);
  EXPECT_GE(r.downbeat, 0);
  EXPECT_LE(r.downbeat, 3);
  EXPECT_LE(r.alternatives.size(), 3u);
  for (double a : r.alternatives) {
    EXPECT_GT(std::fabs(a - r.bpm) / r.bpm, 0.02) << a;
    EXPECT_DOUBLE_EQ(a, std::round(a * 100) / 100);
  }
}

// About 30 s holding a whole number of bars and a half, so that no whole-bar tempo lies near
// the played one and the loop fit stays out of the way.
double halfBarOff(double bpm) {
  const double beats = 4 * std::round((bpm / 2 - 2) / 4) + 2;
  return beats * 60 / bpm;
}

TEST(Analyze, PatternsGiveTheirTempo) {
  const Generator clicks = [](double b, double s, double r) { return testsignals::clickTrack(b, s, r); };
  const Generator kickHat = [](double b, double s, double r) { return testsignals::kickHat(b, s, r); };
  struct Case { const char* name; Generator make; double bpm, rate; };
  // Equal beats above about 177 BPM are reported at half tempo (the prior prefers it and the
  // half grid fits as well), so the fast cases stay below. A kick on every beat under
  // eighth-note hats at 75 is the same signal as a kick on 1 and 3 under a hat on every beat
  // at 150, and is answered 150: the slow case is the click track at 60.
  const Case cases[] = {
      {"clicks 120", clicks, 120, 44100},
      {"clicks 127.5", clicks, 127.5, 48000},
      {"clicks 90", clicks, 90, 44100},
      {"clicks 174 (fast)", clicks, 174, 96000},
      {"clicks 60 (slow)", clicks, 60, 22050},
      {"clicks 143.7", clicks, 143.7, 44100},
      {"kick/hat 128", kickHat, 128, 44100},
      {"kick/hat 100.5", kickHat, 100.5, 32000},
      {"kick/hat 160 (fast)", kickHat, 160, 16000},
      {"kick/hat 96.3", kickHat, 96.3, 48000},
  };
  for (const Case& c : cases) {
    const Analysis a = run(c.make(c.bpm, halfBarOff(c.bpm), c.rate), c.rate);
    ASSERT_TRUE(a.ok()) << c.name << ": " << a.error;
    EXPECT_NEAR(a.result->bpm, c.bpm, 0.05) << c.name;
    // The first beat is at 0.1 s; the grid may be anchored on any beat of the first period.
    EXPECT_NEAR(std::remainder(a.result->beatOffset - 0.1, 60 / c.bpm), 0, 0.015) << c.name;
    EXPECT_FALSE(a.result->snapped) << c.name;
    expectWellFormed(*a.result);
  }
}

TEST(Analyze, AnExactEightBarLoopSnapsToItsLength) {
  const double bpm = 127.5, duration = 32 * 60 / bpm;  // 15.0588 s
  const std::vector<float> x = testsignals::kickHat(bpm, duration, 44100);
  const Analysis a = run(x, 44100, duration);
  ASSERT_TRUE(a.ok()) << a.error;
  ASSERT_TRUE(a.result->snapped);
  EXPECT_EQ(a.result->snapped->beats, 32);
  EXPECT_EQ(a.result->snapped->bars, 8);
  EXPECT_DOUBLE_EQ(a.result->bpm, 60 * 32 / duration);
  expectWellFormed(*a.result);
}

TEST(Analyze, AFifteenSecondFileNear128SnapsTo128) {
  // Played at 127.9: 128 BPM (32 beats in 15 s) is 0.08% away, inside the 0.2% tolerance.
  const std::vector<float> x = testsignals::kickHat(127.9, 15, 44100);
  const Analysis a = run(x, 44100, 15);
  ASSERT_TRUE(a.ok()) << a.error;
  ASSERT_TRUE(a.result->snapped);
  EXPECT_EQ(a.result->snapped->beats, 32);
  EXPECT_EQ(a.result->snapped->bars, 8);
  EXPECT_EQ(a.result->bpm, 128);
}

TEST(Analyze, LongFilesAreNeverSnapped) {
  const std::vector<float> x = testsignals::kickHat(120, 91, SR);
  const Analysis a = run(x, SR);
  ASSERT_TRUE(a.ok()) << a.error;
  EXPECT_FALSE(a.result->snapped);
  EXPECT_EQ(a.result->bpm, 120);  // through the rounding step instead
}

TEST(Analyze, KicksOnEveryFourthBeatMarkTheDownbeat) {
  const double bpm = 120, period = 60 / bpm;
  for (int barStart = 0; barStart < 4; ++barStart) {
    const Analysis a = run(testsignals::barKicks(bpm, 21, 44100, barStart), 44100);
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_NEAR(a.result->bpm, bpm, 0.05);
    // The beat at beatOffset is beat k of the signal (first beat at 0.1 s, k = 0).
    const int k = static_cast<int>(std::lround((a.result->beatOffset - 0.1) / period));
    EXPECT_EQ(a.result->downbeat, ((barStart - k) % 4 + 4) % 4) << "kick on beat " << barStart;
  }
}

TEST(Analyze, NothingBelow220HzGivesDownbeatZero) {
  const Analysis a = run(testsignals::quietHighTicks(120, 20, 44100), 44100);
  ASSERT_TRUE(a.ok()) << a.error;
  EXPECT_NEAR(a.result->bpm, 120, 0.05);
  EXPECT_EQ(a.result->downbeat, 0);
}

TEST(Analyze, LongSignalsAreAnalysedOverTheirLoudestStretch) {
  // 335 s at 128 BPM, loud only from 30 s to 330 s. At another rate than the working one the
  // stretch is found block by block without converting the whole signal at once.
  for (double rate : {SR, 48000.0}) {
    std::vector<float> x = testsignals::kickHat(128, 335, rate);
    for (std::size_t i = 0; i < x.size(); ++i)
      if (i < 30 * rate || i >= 330 * rate) x[i] *= 0.05f;
    std::vector<float> storage;
    const WorkingSignal w = workingSignal(x, rate, storage);
    EXPECT_EQ(w.start, 30u * 22050) << rate;
    EXPECT_EQ(w.x.size(), MAX_SAMPLES) << rate;
    if (rate != SR) {
      // The same samples as converting everything and cutting afterwards.
      std::vector<float> whole;
      resample(x, rate, SR, whole);
      EXPECT_EQ(w.length, whole.size());
      EXPECT_EQ(loudestStretch(whole), w.start);
      EXPECT_TRUE(std::equal(w.x.begin(), w.x.end(), whole.begin() + w.start));
    }
    const Analysis a = run(x, rate);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_NEAR(a.result->bpm, 128, 0.05) << rate;
    EXPECT_GE(a.result->beatOffset, 30) << rate;
    EXPECT_LT(a.result->beatOffset, 30 + 60 / 128.0 + 0.05) << rate;
  }
}

TEST(LoudestStretch, WholeSecondsAndTheEarlierOfEqualWindows) {
  // Levels per stretch of seconds; 0.5 and 0.25 keep every block energy and total exact.
  struct Stretch { std::size_t seconds; float level; };
  struct Case { const char* name; std::vector<Stretch> layout; std::size_t extra, start; };
  const Case cases[] = {
      {"exactly the cap is not cut", {{300, 0.5f}}, 0, 0},
      {"one sample over", {{300, 0.25f}}, 1, 0},
      {"loud end", {{100, 0.25f}, {300, 0.5f}}, 0, 100 * 22050},
      {"equal windows: the earlier", {{300, 0.5f}, {100, 0.25f}, {300, 0.5f}}, 0, 0},
      {"louder later", {{300, 0.25f}, {100, 0.25f}, {300, 0.5f}}, 0, 400 * 22050},
      {"remainder belongs to no block", {{300, 0.25f}, {1, 0.5f}}, 22049, 22050},
  };
  for (const Case& c : cases) {
    std::vector<float> x;
    for (const Stretch& s : c.layout) x.insert(x.end(), s.seconds * 22050, s.level);
    x.insert(x.end(), c.extra, 1.0f);
    EXPECT_EQ(loudestStretch(x), c.start) << c.name;
  }
}

TEST(Analyze, RefusesWithTheMethodsMessages) {
  struct Case { const char* name; std::vector<float> x; double rate; const char* error; };
  std::vector<float> justShort = testsignals::clickTrack(120, 2, SR);
  justShort.resize(MIN_SAMPLES - 1);
  const Case cases[] = {
      {"silence", testsignals::silence(10, 44100), 44100, NO_RHYTHM},
      {"1.1 s", testsignals::clickTrack(120, 1.1, 44100), 44100, TOO_SHORT},
      {"26459 samples", justShort, SR, TOO_SHORT},
      {"constant", std::vector<float>(441000, 0.5f), 44100, NO_RHYTHM},
  };
  for (const Case& c : cases) {
    const Analysis a = run(c.x, c.rate);
    EXPECT_FALSE(a.ok()) << c.name;
    EXPECT_EQ(a.error, c.error) << c.name;
  }
  std::vector<float> shortest = testsignals::clickTrack(200, 2, SR);
  shortest.resize(MIN_SAMPLES);
  EXPECT_NE(run(shortest, SR).error, TOO_SHORT);
}

TEST(Analyze, RefusesInputsItCannotMeasure) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<float> good = testsignals::clickTrack(120, 5, 44100);
  for (double rate : {0.0, -44100.0, nan, inf, -inf, 10.0, 999.0, 1e7, 1e300}) {
    const Analysis a = run(good, rate, 5);
    EXPECT_FALSE(a.ok()) << rate;
    EXPECT_EQ(a.error, BAD_RATE) << rate;
  }
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    std::vector<float> x = good;
    x[x.size() / 2] = bad;
    EXPECT_EQ(run(x, 44100).error, BAD_SAMPLES) << bad;
  }
  EXPECT_EQ(analyze({nullptr, 0, 44100, 0}).error, TOO_SHORT);
  EXPECT_EQ(analyze({nullptr, 1000, 44100, 0}).error, BAD_SAMPLES);
  // Huge but finite samples are audio like any other.
  std::vector<float> loud = good;
  for (float& v : loud) v *= 3e38f;
  const Analysis a = run(loud, 44100);
  ASSERT_TRUE(a.ok()) << a.error;
  EXPECT_NEAR(a.result->bpm, 120, 0.05);
}

TEST(Analyze, OddSignalsGiveAWellFormedAnswerOrTheNoRhythmMessage) {
  const double rate = 44100;
  const std::size_t n = 10 * 44100;
  auto make = [&](const std::function<float(std::size_t)>& sample) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = sample(i);
    return x;
  };
  testsignals::Noise noise;
  struct Case { const char* name; std::vector<float> x; bool rhythm; };
  const Case cases[] = {
      {"one click", make([&](std::size_t i) { return i == n / 2 ? 1.0f : 0.0f; }), true},
      {"steady noise", make([&](std::size_t) { return noise.next(); }), true},
      {"steady tone", make([&](std::size_t i) { return static_cast<float>(portable::sin(2 * 3.141592653589793 * 440 * i / rate)); }), true},
      {"direct current", make([](std::size_t) { return 0.3f; }), false},
      {"alternating at Nyquist", make([](std::size_t i) { return i & 1 ? 1.0f : -1.0f; }), false},
      {"a click on the last sample", make([&](std::size_t i) { return i == n - 1 ? 1.0f : 0.0f; }), false},
      {"tiny values", make([](std::size_t i) { return i % 1000 == 0 ? 1e-38f : 0.0f; }), false},
  };
  for (const Case& c : cases) {
    const Analysis a = run(c.x, rate);
    EXPECT_EQ(a.ok(), c.rhythm) << c.name << ": " << a.error;
    if (a.ok()) {
      expectWellFormed(*a.result);
      EXPECT_TRUE(std::isfinite(a.result->beatOffset)) << c.name;
    } else {
      EXPECT_EQ(a.error, NO_RHYTHM) << c.name;
    }
  }
}

TEST(Analyze, DurationOnlyDecidesTheLoopFit) {
  const std::vector<float> x = testsignals::kickHat(127.9, 15, 44100);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double duration : {nan, inf, -15.0, 0.0, 90.5}) {
    const Analysis a = run(x, 44100, duration);
    ASSERT_TRUE(a.ok()) << duration << ": " << a.error;
    EXPECT_FALSE(a.result->snapped) << duration;
    expectWellFormed(*a.result);
  }
}

TEST(Analyze, RatesWithinOneHertzOfTheWorkingRateGiveTheSameResult) {
  const std::vector<float> x = testsignals::kickHat(110, 12, SR);
  const Analysis exact = run(x, SR, 12), near = run(x, SR + 0.5, 12);
  ASSERT_TRUE(exact.ok() && near.ok());
  EXPECT_EQ(exact.result->bpm, near.result->bpm);
  EXPECT_EQ(exact.result->beatOffset, near.result->beatOffset);
  EXPECT_EQ(exact.result->confidence, near.result->confidence);
}

}  // namespace
}  // namespace orlenna
