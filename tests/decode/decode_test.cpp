// The decoding layer on files written here: from a path and from an open descriptor, M4A
// through GStreamer, cancellation and progress, blocks bounded in samples, clear messages;
// and orlenna-bpm, which reads through it, on M4A files and on a file of 1024 channels.
#include "orlenna/decode.h"

#include <chrono>
#include <cstring>

#include "decode_fixture.h"

namespace orlenna {
namespace {

namespace fs = std::filesystem;

using testdecode::DecodeTest;
using testdecode::Child;

void expectSame(const AudioAnalysis& a, const AudioAnalysis& b, const std::string& what) {
  ASSERT_TRUE(a.status.ok() && b.status.ok()) << what << ": " << a.status.error << " / " << b.status.error;
  ASSERT_TRUE(a.outcome.analysis.ok() && b.outcome.analysis.ok()) << what;
  EXPECT_EQ(a.outcome.analysis.result->bpm, b.outcome.analysis.result->bpm) << what;
  EXPECT_EQ(a.outcome.analysis.result->beatOffset, b.outcome.analysis.result->beatOffset) << what;
  EXPECT_EQ(a.outcome.analysis.result->confidence, b.outcome.analysis.result->confidence) << what;
  EXPECT_EQ(a.outcome.overview, b.outcome.overview) << what;
  EXPECT_EQ(a.outcome.frames, b.outcome.frames) << what;
}

TEST_F(DecodeTest, ReadsWavAndM4aFromAPathOrAnOpenDescriptorAlike) {
  const AudioAnalysis wav = analyzeAudio({path("beat.wav"), -1});
  ASSERT_TRUE(wav.status.ok()) << wav.status.error;
  ASSERT_TRUE(wav.outcome.analysis.ok()) << wav.outcome.analysis.error;
  EXPECT_NEAR(wav.outcome.analysis.result->bpm, 126, 0.05);
  EXPECT_EQ(wav.format.frames, 12u * 44100);
  EXPECT_EQ(wav.outcome.overview.size(), OVERVIEW_COLUMNS);

  for (const char* name : {"beat.wav", "beat-aac.m4a", "beat-alac.m4a", "beat.mp3"}) {
    const AudioAnalysis byPath = analyzeAudio({path(name), -1});
    // The descriptor is left where its owner had it, and read from its start regardless.
    const int fd = open(path(name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    lseek(fd, 1234, SEEK_SET);
    const AudioAnalysis byFd = analyzeAudio({"any name", fd});
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1234) << name;
    close(fd);
    expectSame(byPath, byFd, name);
    EXPECT_NEAR(byPath.outcome.analysis.result->bpm, 126, 0.05) << name;
    EXPECT_EQ(byPath.format.sampleRate, 44100) << name;
    EXPECT_EQ(byPath.format.channels, 2) << name;
  }
  // ALAC is lossless: the very samples of the WAV, so the very same answer and overview.
  expectSame(analyzeAudio({path("beat-alac.m4a"), -1}), wav, "ALAC against WAV");
}

TEST_F(DecodeTest, StopsWhenCancelledAndReportsProgress) {
  for (const char* name : {"beat.wav", "beat-aac.m4a"}) {
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(analyzeAudio({path(name), -1}, {&cancel, {}}).status.cancelled) << name;

    // Cancelled from the first progress report: no further block is read.
    cancel = false;
    int reports = 0;
    std::size_t blocks = 0;
    const DecodeStatus status = decodeAudio(
        {path(name), -1}, [](const AudioFormat&) { return true; },
        [&](const float*, std::size_t) { ++blocks; },
        {&cancel, [&](double) {
           ++reports;
           cancel = true;
         }});
    EXPECT_TRUE(status.cancelled) << name;
    EXPECT_TRUE(status.error.empty()) << name;
    EXPECT_EQ(blocks, 1u) << name;
    EXPECT_EQ(reports, 1) << name;
  }
  std::vector<double> shares;
  const AudioAnalysis done = analyzeAudio({path("beat.wav"), -1}, {nullptr, [&](double p) { shares.push_back(p); }});
  ASSERT_TRUE(done.status.ok());
  ASSERT_GT(shares.size(), 2u);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_EQ(shares.back(), 1.0);
}

// MP4 files take a shorter way through GStreamer than other formats; one without sound, or cut
// short after its header, must still fail at once and in words, not after a long wait.
TEST_F(DecodeTest, NamesMp4FilesWithoutSound) {
  const Child video = spawn({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=10", "!", "avenc_mpeg4", "!",
                             "mp4mux", "!", "filesink", "location=" + path("picture.mp4")});
  ASSERT_EQ(video.status, 0) << "gst-launch-1.0 could not write picture.mp4";
  std::ifstream whole(path("beat-aac.m4a"), std::ios::binary);
  std::string head(64, '\0');
  whole.read(head.data(), static_cast<std::streamsize>(head.size()));
  std::ofstream(path("cut.m4a"), std::ios::binary) << head;
  for (const char* name : {"picture.mp4", "cut.m4a"}) {
    const auto started = std::chrono::steady_clock::now();
    const AudioAnalysis a = analyzeAudio({path(name), -1});
    EXPECT_FALSE(a.status.ok()) << name;
    EXPECT_FALSE(a.status.error.empty()) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << name << ": " << a.status.error;
  }
}

TEST_F(DecodeTest, ManyChannelsNeedNoMoreMemoryThanTwo) {
  // 1024 channels, 2 s at 8 kHz: blocks are bounded in samples, so each holds a few frames.
  constexpr int channels = 1024;
  const std::vector<float> beat = testsignals::kickHat(126, 2, 8000);
  std::vector<float> wide(beat.size() * channels);
  for (std::size_t i = 0; i < beat.size(); ++i)
    for (int c = 0; c < channels; ++c) wide[i * channels + c] = beat[i] * (c % 2 ? 0.5f : 1.0f);
  writeWav(path("wide.wav"), wide, channels, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  wide = {};

  std::size_t largest = 0;
  const DecodeStatus status = decodeAudio(
      {path("wide.wav"), -1}, [](const AudioFormat& f) { return f.channels == channels; },
      [&](const float*, std::size_t frames) { largest = std::max(largest, frames * channels); });
  ASSERT_TRUE(status.ok()) << status.error;
  EXPECT_EQ(largest, BLOCK_SAMPLES);

  // The whole command: a few tens of megabytes, whatever the channel count (before, one
  // block of 65536 frames of 1024 channels alone took 268 MB).
  // Measured by time(1): a child spawned from this process would report this process's own
  // peak, which held the samples written above.
  const Child wideRun = spawn({"/usr/bin/time", "-f", "%M", "-o", path("rss"), ORLENNA_BPM, path("wide.wav")});
  ASSERT_EQ(wideRun.status, 0) << wideRun.out;
  // Two seconds are too few for a sure tempo; what counts here is that it is analysed.
  EXPECT_NE(wideRun.out.find("wide.wav: "), std::string::npos) << wideRun.out;
  EXPECT_NE(wideRun.out.find(" BPM"), std::string::npos) << wideRun.out;
  long peakKiB = 0;
  std::ifstream(path("rss")) >> peakKiB;
  EXPECT_GT(peakKiB, 0);
  EXPECT_LT(peakKiB, 32 * 1024) << "peak resident KiB";
}

TEST_F(DecodeTest, CommandLineReadsM4a) {
  const Child wav = spawn({ORLENNA_BPM, "--json", path("beat.wav")});
  const Child alac = spawn({ORLENNA_BPM, "--json", path("beat-alac.m4a")});
  const Child aac = spawn({ORLENNA_BPM, path("beat-aac.m4a")});
  ASSERT_EQ(wav.status, 0);
  ASSERT_EQ(alac.status, 0) << alac.out;
  ASSERT_EQ(aac.status, 0) << aac.out;
  EXPECT_NE(aac.out.find("beat-aac.m4a: 126"), std::string::npos) << aac.out;
  // The same figures as the WAV's; only the name differs.
  std::string expected = wav.out;
  expected.replace(expected.find("beat.wav"), 8, "beat-alac.m4a");
  EXPECT_EQ(alac.out, expected);
}

}  // namespace
}  // namespace orlenna
