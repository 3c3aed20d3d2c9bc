// The decoding layer on files written here: from a path and from an open descriptor, M4A
// through GStreamer, cancellation and progress, blocks bounded in samples, clear messages;
// and orlenna-bpm, which reads through it, on M4A files and on a file of 1024 channels.
#include "orlenna/decode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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

// Every frame of a file as decodeAudio gives it, interleaved.
std::vector<float> wholeFile(const std::string& file, AudioFormat& format) {
  std::vector<float> all;
  const DecodeStatus status = decodeAudio(
      {file, -1},
      [&](const AudioFormat& f) {
        format = f;
        return true;
      },
      [&](const float* block, std::size_t frames) {
        all.insert(all.end(), block, block + frames * static_cast<std::size_t>(format.channels));
      });
  EXPECT_TRUE(status.ok()) << file << ": " << status.error;
  return all;
}

// The largest difference between a window read from `first` and the same frames of the whole file.
float windowError(const std::vector<float>& whole, const std::vector<float>& window, std::size_t first, int channels) {
  float worst = 0;
  for (std::size_t i = 0; i < window.size(); ++i)
    worst = std::max(worst, std::fabs(window[i] - whole[first * static_cast<std::size_t>(channels) + i]));
  return worst;
}

// The root mean square of the difference between a stereo window read from `first` and the whole
// file's frames `lag` frames further on, over the frames both have.
double rmsDifference(const std::vector<float>& whole, const std::vector<float>& window, std::size_t first, long lag) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < window.size(); ++i) {
    const long at = static_cast<long>(2 * first + i) + 2 * lag;
    if (at < 0 || static_cast<std::size_t>(at) >= whole.size()) continue;
    const double d = window[i] - whole[static_cast<std::size_t>(at)];
    sum += d * d;
    ++count;
  }
  return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(count, 1)));
}

// A window of a lossy file is where it belongs when it matches the whole file's frames at their
// own place better than one frame either side or further off. (An AAC decoder fills noisy bands
// with noise of its own, so after a seek the samples differ a little everywhere.)
void expectInPlace(const std::vector<float>& whole, const std::vector<float>& window, std::size_t first,
                   const std::string& what) {
  const double here = rmsDifference(whole, window, first, 0);
  for (const long lag : {-64L, -8L, -2L, -1L, 1L, 2L, 8L, 64L})
    EXPECT_LT(here, rmsDifference(whole, window, first, lag)) << what << ": it fits " << lag << " frames off better";
  EXPECT_LT(here, 0.2 * rmsDifference(whole, std::vector<float>(window.size(), 0.0f), first, 0)) << what;
}

TEST_F(DecodeTest, WindowsFromAnyPointAreTheFramesOfTheWholeFile) {
  AudioFormat wavFormat;
  const std::vector<float> stereo = wholeFile(path("beat.wav"), wavFormat);
  writeWav(path("beat.flac"), stereo, 2, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  writeWav(path("beat.ogg"), stereo, 2, 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  // Lossless formats decode to the very same frames wherever a window starts, and so do the MP3 and
  // Vorbis decoders within rounding; AAC's differs a little after a seek, never by a misplaced frame.
  constexpr float inPlace = -1;  // checked by expectInPlace
  const struct {
    const char* name;
    float tolerance;
  } files[] = {{"beat.wav", 0}, {"beat.flac", 0}, {"beat-alac.m4a", 0},
               {"beat.ogg", 1e-3f}, {"beat.mp3", 1e-3f}, {"beat-aac.m4a", inPlace}};
  for (const auto& [name, tolerance] : files) {
    const auto expectWindow = [&, name = name, tolerance = tolerance](const std::vector<float>& whole,
                                                                      const std::vector<float>& window,
                                                                      std::size_t first, const std::string& what) {
      if (tolerance == inPlace)
        expectInPlace(whole, window, first, std::string(name) + " " + what);
      else
        EXPECT_LE(windowError(whole, window, first, 2), tolerance) << name << " " << what;
    };
    AudioFormat format;
    const std::vector<float> whole = wholeFile(path(name), format);
    const std::size_t frames = whole.size() / 2;
    DecodeStatus status;
    const auto windows = AudioWindows::open({path(name), -1}, status);
    ASSERT_TRUE(windows) << name << ": " << status.error;
    ASSERT_EQ(windows->format().channels, 2) << name;
    ASSERT_EQ(windows->format().sampleRate, 44100) << name;

    // Played on from the start: a short first window, then longer ones, join into the whole file.
    std::vector<float> joined;
    std::vector<float> window;
    for (std::size_t at = 0, size = 22050;; at += size, size = 88200) {
      status = windows->read(at, size, window);
      ASSERT_TRUE(status.ok()) << name << ": " << status.error;
      if (window.empty()) break;
      joined.insert(joined.end(), window.begin(), window.end());
    }
    EXPECT_EQ(joined, whole) << name;

    // Elsewhere: ahead, back, near the end, and past it.
    for (const double seconds : {7.3, 2.1, 9.05}) {
      const auto first = static_cast<std::size_t>(seconds * 44100);
      status = windows->read(first, 44100, window);
      ASSERT_TRUE(status.ok()) << name << " at " << seconds << " s: " << status.error;
      ASSERT_EQ(window.size(), 2u * std::min<std::size_t>(44100, frames - first)) << name << " at " << seconds << " s";
      expectWindow(whole, window, first, "at " + std::to_string(seconds) + " s");
    }
    // The file ends in silence, where only the length can tell a misplaced window.
    status = windows->read(frames - 100, 1000, window);
    EXPECT_TRUE(status.ok()) << name;
    EXPECT_EQ(window.size(), 200u) << name << ": the last 100 frames";
    status = windows->read(frames + 5000, 1000, window);
    EXPECT_TRUE(status.ok()) << name;
    EXPECT_TRUE(window.empty()) << name << ": past the end";
  }
}

TEST_F(DecodeTest, WindowsNameWhatTheyCannotOpen) {
  std::ofstream(path("words.wav")) << "not a sound";
  DecodeStatus status;
  EXPECT_FALSE(AudioWindows::open({path("words.wav"), -1}, status));
  EXPECT_FALSE(status.error.empty());
  EXPECT_FALSE(AudioWindows::open({path("nothing-here.wav"), -1}, status));
  EXPECT_FALSE(status.error.empty());
}

}  // namespace
}  // namespace orlenna
