// The streaming analysis against analyze on the whole signal mixed as the page mixes it:
// the same answer bit for bit and the page's overview, whatever the channel count, the
// rate, the length and the size of the pushed blocks.
#include "orlenna/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "orlenna/analyze.h"
#include "signals.h"

namespace orlenna {
namespace {

// The page's monoMix on interleaved frames: summed into 32-bit floats channel 0 first, then
// divided by the channel count.
std::vector<float> pageMix(const std::vector<float>& interleaved, int channels) {
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
  std::vector<float> mono(frames, 0.0f);
  for (int c = 0; c < channels; ++c)
    for (std::size_t i = 0; i < frames; ++i) mono[i] += interleaved[i * channels + c];
  if (channels > 1)
    for (float& v : mono) v /= static_cast<float>(channels);
  return mono;
}

// The page's peakEnvelope.
std::vector<float> pagePeaks(const std::vector<float>& mono, std::size_t cols) {
  std::vector<float> peaks(cols, 0.0f);
  const double step = static_cast<double>(mono.size()) / static_cast<double>(cols);
  for (std::size_t c = 0; c < cols; ++c) {
    const auto end = std::min<std::size_t>(mono.size(), static_cast<std::size_t>(std::floor((c + 1) * step)));
    float peak = 0;
    for (auto i = static_cast<std::size_t>(std::floor(c * step)); i < end; ++i) {
      const float v = std::fabs(mono[i]);
      if (v > peak) peak = v;
    }
    peaks[c] = peak;
  }
  return peaks;
}

// `channels` channels of a kick-and-hat rhythm, each at its own level and with its own
// noise, so that every channel counts in the mix.
std::vector<float> rhythm(int channels, double seconds, double rate, double bpm = 123) {
  const std::vector<float> beat = testsignals::kickHat(bpm, seconds, rate);
  testsignals::Noise noise(99);
  std::vector<float> out(beat.size() * channels);
  for (std::size_t i = 0; i < beat.size(); ++i)
    for (int c = 0; c < channels; ++c)
      out[i * channels + c] = beat[i] * (1.0f - 0.1f * static_cast<float>(c % 7)) + 0.01f * noise.next();
  return out;
}

StreamOutcome streamed(const std::vector<float>& x, int channels, double rate, std::size_t block,
                       std::uint64_t expected) {
  StreamingAnalysis stream({rate, channels, expected});
  const std::size_t frames = x.size() / channels;
  for (std::size_t from = 0; from < frames; from += block)
    stream.push(x.data() + from * channels, std::min(block, frames - from));
  EXPECT_EQ(stream.frames(), frames);
  return stream.finish();
}

void expectSameAnalysis(const Analysis& a, const Analysis& b, const std::string& what) {
  ASSERT_EQ(a.ok(), b.ok()) << what << ": " << a.error << " / " << b.error;
  EXPECT_EQ(a.error, b.error) << what;
  if (!a.ok()) return;
  const AnalysisResult& x = *a.result;
  const AnalysisResult& y = *b.result;
  // Bit for bit: compared as stored, not within a tolerance.
  EXPECT_EQ(std::memcmp(&x.bpm, &y.bpm, sizeof x.bpm), 0) << what << ": " << x.bpm << " vs " << y.bpm;
  EXPECT_EQ(std::memcmp(&x.beatOffset, &y.beatOffset, sizeof x.beatOffset), 0) << what;
  EXPECT_EQ(std::memcmp(&x.confidence, &y.confidence, sizeof x.confidence), 0) << what;
  EXPECT_EQ(x.downbeat, y.downbeat) << what;
  EXPECT_EQ(x.snapped.has_value(), y.snapped.has_value()) << what;
  if (x.snapped && y.snapped) {
    EXPECT_EQ(x.snapped->beats, y.snapped->beats) << what;
  }
  EXPECT_EQ(x.alternatives, y.alternatives) << what;
}

struct Case {
  const char* name;
  int channels;
  double rate;
  double seconds;
  std::vector<std::size_t> blocks;
};

TEST(StreamingAnalysis, AnswersAsAnalyzeOnTheWholeMixAndDrawsThePagesOverview) {
  // Mono, stereo and many channels; rates resampled, passed through and low; a file just
  // over the shortest, a loop, and one longer than the analysed stretch (the keeper then
  // cuts it); blocks from one frame to the whole file.
  const std::vector<Case> cases = {
      {"mono 44.1 kHz 8 s", 1, 44100, 8, {1, 4096, 1 << 20}},
      {"stereo 48 kHz 12 s", 2, 48000, 12, {7, 4096, 65536}},
      {"stereo 22.05 kHz 1.3 s", 2, 22050, 1.3, {1000, 1 << 20}},
      {"3 channels 44.1 kHz 6 s", 3, 44100, 6, {333, 10000}},
      {"8 channels 8 kHz 10 s", 8, 8000, 10, {1, 4095, 4097}},
      {"stereo 11.025 kHz 330 s", 2, 11025, 330, {65536, 100003}},
  };
  for (const Case& c : cases) {
    const std::vector<float> x = rhythm(c.channels, c.seconds, c.rate);
    const std::vector<float> mono = pageMix(x, c.channels);
    const double duration = static_cast<double>(mono.size()) / c.rate;
    const Analysis whole = analyze({mono.data(), mono.size(), c.rate, duration});
    ASSERT_TRUE(whole.ok()) << c.name << ": " << whole.error;
    const std::vector<float> peaks = pagePeaks(mono, OVERVIEW_COLUMNS);
    for (std::size_t block : c.blocks) {
      const std::string what = std::string(c.name) + ", blocks of " + std::to_string(block);
      const StreamOutcome out = streamed(x, c.channels, c.rate, block, mono.size());
      expectSameAnalysis(out.analysis, whole, what);
      EXPECT_EQ(out.duration, duration) << what;
      EXPECT_EQ(out.overview, peaks) << what;
    }
  }
}

TEST(StreamingAnalysis, RefusesAsAnalyzeDoes) {
  const std::vector<float> x = rhythm(2, 3, 44100);
  std::vector<float> bad = x;
  bad[1001] = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> infinite = x;
  infinite[50000] = std::numeric_limits<float>::infinity();
  struct Refusal {
    const char* name;
    const std::vector<float>* samples;
    double rate;
    int channels;
  };
  const std::vector<float> tiny(2 * 1000, 0.25f);
  for (const Refusal& r : std::vector<Refusal>{{"NaN", &bad, 44100, 2},
                                               {"infinity", &infinite, 44100, 2},
                                               {"rate 500 Hz", &x, 500, 2},
                                               {"1000 frames", &tiny, 44100, 2}}) {
    const std::vector<float> mono = pageMix(*r.samples, r.channels);
    const Analysis whole = analyze({mono.data(), mono.size(), r.rate, mono.size() / r.rate});
    ASSERT_FALSE(whole.ok()) << r.name;
    const StreamOutcome out = streamed(*r.samples, r.channels, r.rate, 4096, mono.size());
    EXPECT_EQ(out.analysis.error, whole.error) << r.name;
  }
  StreamingAnalysis none({44100, 0, 0});
  EXPECT_EQ(none.finish().analysis.error, "File holds no audio");
}

TEST(StreamingAnalysis, MixesLoudStereoWithoutOverflow) {
  // Both channels near the largest float: their float sum overflows, yet every sample is
  // finite and the file must be analysed like the same rhythm at a normal level.
  const std::vector<float> x = rhythm(2, 8, 44100);
  std::vector<float> loud(x.size());
  float top = 0;
  for (float v : x) top = std::max(top, std::fabs(v));
  for (std::size_t i = 0; i < x.size(); ++i) loud[i] = x[i] / top * 3.0e38f;
  const StreamOutcome out = streamed(loud, 2, 44100, 4096, loud.size() / 2);
  ASSERT_TRUE(out.analysis.ok()) << out.analysis.error;
  const StreamOutcome normal = streamed(x, 2, 44100, 4096, x.size() / 2);
  ASSERT_TRUE(normal.analysis.ok());
  EXPECT_NEAR(out.analysis.result->bpm, normal.analysis.result->bpm, 0.01);
  for (float peak : out.overview) EXPECT_TRUE(std::isfinite(peak));

  // The mix itself: the overflowing frame summed in doubles, the others as the page sums them.
  const float in[] = {3.0e38f, 3.0e38f, -3.0e38f, -2.9e38f, 0.1f, 0.2f,
                      std::numeric_limits<float>::infinity(), 1.0f};
  float mono[4];
  mixToMono(in, 4, 2, mono);
  EXPECT_EQ(mono[0], 3.0e38f);
  EXPECT_EQ(mono[1], static_cast<float>((static_cast<double>(-3.0e38f) + static_cast<double>(-2.9e38f)) / 2));
  EXPECT_EQ(mono[2], (0.1f + 0.2f) / 2.0f);
  EXPECT_TRUE(std::isinf(mono[3]));
}

TEST(StreamingAnalysis, OverviewStaysCloseWhenTheAnnouncedLengthIsWrong) {
  // A header that lies or a decoder that only estimates: every column is then a peak of the
  // samples within its stretch widened by at most a bucket on each side.
  const std::vector<float> x = rhythm(1, 40, 44100);
  const std::vector<float> mono = pageMix(x, 1);
  for (std::uint64_t announced : {std::uint64_t{0}, std::uint64_t{mono.size() - 1000}, std::uint64_t{mono.size() * 2}}) {
    const StreamOutcome out = streamed(x, 1, 44100, 4096, announced);
    ASSERT_EQ(out.overview.size(), OVERVIEW_COLUMNS);
    const double step = static_cast<double>(mono.size()) / OVERVIEW_COLUMNS;
    // Buckets are a power of two no longer than 1/16 of a column.
    const std::size_t slack = static_cast<std::size_t>(step / 16) + 1;
    const std::vector<float> exact = pagePeaks(mono, OVERVIEW_COLUMNS);
    for (std::size_t c = 0; c < OVERVIEW_COLUMNS; ++c) {
      const std::size_t from = static_cast<std::size_t>(std::floor(c * step));
      const std::size_t to = std::min(mono.size(), static_cast<std::size_t>(std::floor((c + 1) * step)));
      float widest = 0;
      for (std::size_t i = from >= slack ? from - slack : 0; i < std::min(mono.size(), to + slack); ++i)
        widest = std::max(widest, std::fabs(mono[i]));
      EXPECT_GE(out.overview[c], exact[c]) << "column " << c << ", announced " << announced;
      EXPECT_LE(out.overview[c], widest) << "column " << c << ", announced " << announced;
    }
  }
}

TEST(StreamingAnalysis, ReportsProgressAgainstTheAnnouncedLength) {
  const std::vector<float> x(44100 * 2, 0.5f);
  StreamingAnalysis stream({44100, 2, 44100});
  EXPECT_EQ(stream.progress(), 0.0);
  stream.push(x.data(), 11025);
  EXPECT_EQ(stream.progress(), 0.25);
  stream.push(x.data(), 33075);
  EXPECT_EQ(stream.progress(), 1.0);
  StreamingAnalysis unknown({44100, 2, 0});
  unknown.push(x.data(), 100);
  EXPECT_EQ(unknown.progress(), -1.0);
}

}  // namespace
}  // namespace orlenna
