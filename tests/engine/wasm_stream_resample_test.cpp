// The streaming resampler that feeds engine.wasm and orlenna-bpm must hand the engine exactly
// what the engine's own resampler makes of the whole signal, whatever the piece sizes.
#include "stream_resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "orlenna/analyze.h"
#include "resample.h"
#include "signals.h"

namespace orlenna {
namespace {

std::vector<float> noise(std::size_t n, uint32_t seed) {
  testsignals::Noise gen(seed);
  std::vector<float> x(n);
  for (float& v : x) v = gen.next();
  return x;
}

std::vector<float> streamed(const std::vector<float>& x, double rate, std::size_t piece,
                            double* outRate) {
  StreamResampler stream(rate);
  stream.reserve(x.size());
  for (std::size_t from = 0; from < x.size(); from += piece)
    stream.push(x.data() + from, std::min(piece, x.size() - from));
  stream.finish();
  *outRate = stream.outputRate();
  return stream.takeOutput();
}

bool sameBits(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(StreamResample, MatchesTheEngineBitForBitAtEveryRateAndPieceSize) {
  // Downsampling by means of 3, 5 and 9 samples, interpolation up and slightly down, the
  // pass-through band around the working rate, and the ends of the accepted range.
  const double rates[] = {1000,  8000,  11025, 16000,  22049.5, 22050, 22050.9, 22051.5,
                          24000, 32000, 44100, 48000,  88200,   96000, 192000,  1000000};
  const std::size_t lengths[] = {0, 1, 2, 3, 5, 4097, 100003};
  const std::size_t pieces[] = {1, 3, 4096, 1u << 20};
  for (double rate : rates) {
    for (std::size_t n : lengths) {
      const std::vector<float> x = noise(n, static_cast<uint32_t>(n + rate));
      std::vector<float> storage;
      const std::span<const float> expected = resample(x, rate, 22050, storage);
      for (std::size_t piece : pieces) {
        if (n > 5000 && piece < 3) continue;  // one-sample pieces: the short signals suffice
        double outRate = 0;
        const std::vector<float> got = streamed(x, rate, piece, &outRate);
        EXPECT_TRUE(sameBits(got, expected)) << rate << " Hz, " << n << " samples, pieces of " << piece;
        EXPECT_EQ(outRate, std::fabs(rate - 22050) < 1 ? rate : 22050.0) << rate;
      }
    }
  }
}

// What the engine says about a signal must not depend on whether it arrived whole or in
// pieces, refusals included.
TEST(StreamResample, TheEngineAnswersTheSameAsForTheWholeSignal) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    double rate;
    std::vector<float> x;
  };
  std::vector<float> withNan = testsignals::kickHat(128, 6, 96000);
  withNan[1] = nan;  // 96 kHz means skip input sample 1, yet the engine refuses the signal
  std::vector<float> withInf = testsignals::kickHat(128, 6, 44100);
  withInf.back() = inf;
  const Case cases[] = {
      {"kick and hat at 48 kHz", 48000, testsignals::kickHat(128, 8, 48000)},
      {"clicks at 16 kHz", 16000, testsignals::clickTrack(100, 8, 16000)},
      {"clicks at the working rate", 22050, testsignals::clickTrack(100, 8, 22050)},
      {"NaN where resampling would not look", 96000, withNan},
      {"infinity at the end", 44100, withInf},
      {"rate below the accepted range", 999, testsignals::clickTrack(100, 8, 999)},
      {"rate not a number", std::nan(""), testsignals::clickTrack(100, 8, 1000)},
      {"too short", 44100, testsignals::clickTrack(100, 1.1, 44100)},
      {"nothing at all", 44100, {}},
      {"silence", 44100, testsignals::silence(5, 44100)},
  };
  for (const Case& c : cases) {
    const double duration = static_cast<double>(c.x.size()) / c.rate;
    const Analysis whole = analyze({c.x.data(), c.x.size(), c.rate, duration});
    double outRate = 0;
    const std::vector<float> y = streamed(c.x, c.rate, 65536, &outRate);
    const Analysis pieces = analyze({y.data(), y.size(), outRate, duration});
    ASSERT_EQ(whole.ok(), pieces.ok()) << c.what;
    EXPECT_EQ(whole.error, pieces.error) << c.what;
    if (!whole.ok()) continue;
    const AnalysisResult& a = *whole.result;
    const AnalysisResult& b = *pieces.result;
    EXPECT_EQ(a.bpm, b.bpm) << c.what;
    EXPECT_EQ(a.beatOffset, b.beatOffset) << c.what;
    EXPECT_EQ(a.downbeat, b.downbeat) << c.what;
    EXPECT_EQ(a.confidence, b.confidence) << c.what;
    EXPECT_EQ(a.snapped.has_value(), b.snapped.has_value()) << c.what;
    EXPECT_EQ(a.alternatives, b.alternatives) << c.what;
  }
}

}  // namespace
}  // namespace orlenna
