// The preview's audio: the routes the page asks by, and windows of a lent file decoded from any
// point, channel after channel, with the file checked before every window.
#include "shell/preview_audio.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "shell/analysis_routes.hpp"

namespace orlenna::shell {
namespace {

// Each row is one path and the four fields the router must return for it. The two numbers are the
// first frame and the frame count, so /preview/t1/441000/88200 gives first 441000 and count 88200.
TEST(AnalysisRoutes, NameTheRequestTheTokenAndTheWindow) {
  using K = AnalysisRequestKind;
  const struct {
    const char* path;
    K kind;
    const char* token;
    std::uint64_t first, count;
  } cases[] = {
      {"/preview/t1", K::preview_format, "t1", 0, 0},
      {"/preview/t1/0/22050", K::preview_window, "t1", 0, 22050},
      {"/preview/t1/441000/88200", K::preview_window, "t1", 441000, 88200},
      {"/progress/t1", K::progress, "t1", 0, 0},
      {"/cancel/t1", K::cancel, "t1", 0, 0},
      {"/overview/t1", K::overview, "t1", 0, 0},
      // Malformed: nothing at all, so that no other route takes them either.
      {"/preview/", K::not_ours, "", 0, 0},
      {"/preview/t1/5", K::not_ours, "", 0, 0},
      {"/preview/t1/-5/10", K::not_ours, "", 0, 0},
      {"/preview/t1/5/+10", K::not_ours, "", 0, 0},
      {"/preview/t1/5/10/", K::not_ours, "", 0, 0},
      {"/preview/t1/5/1e3", K::not_ours, "", 0, 0},
      {"/preview//5/10", K::not_ours, "", 0, 0},
      {"/preview/t1/99999999999999999999999/1", K::not_ours, "", 0, 0},
      {"/progress/", K::not_ours, "", 0, 0},
      {"/progress/t1/more", K::not_ours, "", 0, 0},
      {"/cancel/a/b", K::not_ours, "", 0, 0},
      // Not about a file at all.
      {"/index.html", K::not_ours, "", 0, 0},
      {"/dropped/t1", K::not_ours, "", 0, 0},
      {"/analysis/t1", K::not_ours, "", 0, 0},
  };
  // All four fields are compared on refused paths too, so a path that fails halfway, such as
  // /preview/t1/5, must not leave its token or first number behind in the result.
  for (const auto& c : cases) {
    const AnalysisRequest asked = route_analysis_request(c.path);
    EXPECT_EQ(asked.kind, c.kind) << c.path;
    EXPECT_EQ(asked.token, c.token) << c.path;
    EXPECT_EQ(asked.first, c.first) << c.path;
    EXPECT_EQ(asked.count, c.count) << c.path;
  }
}

// A 16-bit PCM WAV of `channels` whose frame i, channel c holds the sample (i * channels + c) * 3
// (wrapped to 16 bits): every frame and channel tells where it came from.
std::string counting_wav(int channels, std::uint32_t frames, std::uint32_t rate) {
  std::string bytes;
  // Writes the low `size` bytes of v, lowest first, as WAV requires whatever the host's byte
  // order: le(48000, 4) appends 80 bb 00 00 in hex.
  const auto le = [&bytes](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xff);
  };
  const std::uint32_t data = frames * static_cast<std::uint32_t>(channels) * 2;
  bytes += "RIFF";
  // The RIFF size leaves out its own eight-byte header: 4 bytes for WAVE, 24 for the fmt chunk and
  // 8 for the data chunk's header make 36, and the samples follow.
  le(36 + data, 4);
  bytes += "WAVEfmt ";
  le(16, 4);
  // Format tag 1 is integer PCM.
  le(1, 2);
  le(static_cast<std::uint32_t>(channels), 2);
  le(rate, 4);
  le(rate * static_cast<std::uint32_t>(channels) * 2, 4);
  le(static_cast<std::uint32_t>(channels) * 2, 2);
  le(16, 2);
  bytes += "data";
  le(data, 4);
  // Since 3 is odd, no two of any 65536 consecutive samples are equal, so a window read from a
  // slightly wrong place cannot pass by chance.
  for (std::uint32_t i = 0; i < frames * static_cast<std::uint32_t>(channels); ++i) le((i * 3) & 0xffff, 2);
  return bytes;
}

// The float expected for the sample at this interleaved index; it must follow the same formula as
// counting_wav. Index 10923 gives 32769, which wraps to -32767. Dividing by a power of two is
// exact here, so tests may compare with plain equality.
float sample(std::uint32_t index) { return static_cast<std::int16_t>((index * 3) & 0xffff) / 32768.0f; }

// A file of `bytes` lent as a drop lends it; removed when the test is done with it.
class Lent {
 public:
  explicit Lent(const std::string& bytes) {
    char pattern[] = "/tmp/orlenna-preview-XXXXXX";
    const int fd = mkstemp(pattern);
    path_ = pattern;
    if (fd >= 0) {
      if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path_.clear();
      ::close(fd);
    }
    // Opened only after the bytes are written and the descriptor is closed, so a later append is
    // the only change made to the file.
    file = open_dropped_file(path_, "x.wav").file;
  }
  ~Lent() { std::remove(path_.c_str()); }
  // The temporary stream is destroyed at the end of the statement, so the bytes have been handed
  // to the system before the next call looks at the file.
  void append(const std::string& more) const { std::ofstream(path_, std::ios::app) << more; }
  std::shared_ptr<const OpenFile> file;

 private:
  std::string path_;
};

// Copies instead of casting the pointer, because a string's bytes need not be aligned for float.
// Leftover bytes short of a whole float are dropped.
std::vector<float> floats(const std::string& bytes) {
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

TEST(PreviewAudio, GivesTheFormatThenWindowsFromAnyPointChannelAfterChannel) {
  const Lent lent(counting_wav(2, 48000, 48000));
  const auto& file = lent.file;
  ASSERT_TRUE(file);
  PreviewAudio audio;
  EXPECT_EQ(nlohmann::json::parse(audio.format_json(file, "x.wav")),
            nlohmann::json::parse(R"({"ok":true,"sampleRate":48000,"channels":2,"frames":48000})"));
  // One PreviewAudio serves all the rows in order, so each window starts from where the previous
  // one left the decoder. Only the first row names the tuple type; the others take it by
  // deduction. Starting at or past frame 48000 is an empty window, not an error.
  for (const auto& [first, count, expected] : {std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>{0, 100, 100},
                                               {100, 4000, 4000},  // on from the last one
                                               {30000, 10, 10},    // ahead
                                               {7, 5, 5},          // back
                                               {47990, 100, 10},   // the end
                                               {48000, 100, 0},
                                               {90000, 100, 0}}) {
    const PreviewWindow window = audio.window(file, "x.wav", first, count);
    ASSERT_EQ(window.error, "") << first;
    const std::vector<float> got = floats(window.samples);
    // All of the left channel comes first, then all of the right. For first 7 and count 5, got[0]
    // is sample(14) and got[5] is sample(15).
    ASSERT_EQ(got.size(), 2 * expected) << first;
    for (std::uint64_t i = 0; i < expected; ++i) {
      ASSERT_EQ(got[i], sample(static_cast<std::uint32_t>((first + i) * 2))) << first << " left " << i;
      ASSERT_EQ(got[expected + i], sample(static_cast<std::uint32_t>((first + i) * 2 + 1))) << first << " right " << i;
    }
  }
  // A page asking for hours gets a bounded window.
  const Lent long_file(counting_wav(1, max_preview_frames + 5000, 44100));
  // The file is 5000 frames longer than the limit, so it is the limit and not the end of the file
  // that cuts this window.
  EXPECT_EQ(floats(audio.window(long_file.file, "long.wav", 0, 1u << 30).samples).size(), max_preview_frames);
}

TEST(PreviewAudio, MixesMoreThanTwoChannelsToOne) {
  const Lent lent(counting_wav(4, 1000, 44100));
  const auto& file = lent.file;
  PreviewAudio audio;
  EXPECT_EQ(nlohmann::json::parse(audio.format_json(file, "x.wav"))["channels"], 1);
  const std::vector<float> got = floats(audio.window(file, "x.wav", 10, 3).samples);
  ASSERT_EQ(got.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::uint32_t at = (10 + i) * 4;
    // Frame 10 starts at index 40, so the mix is the mean of 120, 123, 126 and 129 over 32768. The
    // comparison allows for rounding in the sum.
    EXPECT_FLOAT_EQ(got[i], (sample(at) + sample(at + 1) + sample(at + 2) + sample(at + 3)) / 4) << i;
  }
}

TEST(PreviewAudio, RefusesWhatIsNotAudioAndAFileThatChanged) {
  PreviewAudio audio;
  const Lent words(std::string(400, 'w'));
  EXPECT_EQ(nlohmann::json::parse(audio.format_json(words.file, "words.wav"))["ok"], false);
  EXPECT_NE(audio.window(words.file, "words.wav", 0, 10).error, "");

  const Lent lent(counting_wav(1, 1000, 44100));
  // This window has to succeed first, so that the refusals below can only come from the append.
  ASSERT_EQ(audio.window(lent.file, "x.wav", 0, 10).error, "");
  lent.append("more");
  // The added bytes lie after the data chunk and leave these frames intact, yet the window is
  // refused, even though it carries straight on from the last one.
  EXPECT_EQ(audio.window(lent.file, "x.wav", 10, 10).error, "The file changed after it was given");
  EXPECT_EQ(nlohmann::json::parse(audio.format_json(lent.file, "x.wav"))["error"], "The file changed after it was given");
}

}  // namespace
}  // namespace orlenna::shell
