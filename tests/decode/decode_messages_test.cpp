// What the decoding layer says about files it cannot read, and that it says it about the right
// file: a table of damaged and foreign files with their messages, the same messages when many
// files are opened on several threads at once, a missing GStreamer decoder named, and the MP3
// decoder's own complaints kept off the program's standard error.
#include <sndfile.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <thread>

#include "decode_fixture.h"
#include "orlenna/decode.h"
#include "orlenna/user_file.h"

namespace orlenna {
namespace {

using testdecode::Child;
using testdecode::DecodeTest;
namespace fs = std::filesystem;

std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(std::uint16_t v) { return {char(v), char(v >> 8)}; }
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A mono 16-bit WAV whose header declares `rate`, with three seconds' worth of samples at 44.1 kHz.
std::string wavAtRate(std::uint32_t rate) {
  const std::string data(44100 * 3 * 2, '\x01');
  return "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) +
         le16(2) + le16(16) + "data" + le32(data.size()) + data;
}

// A mono 16-bit AIFF whose sample rate, an 80-bit extended float, is not a number.
std::string aiffWithNanRate() {
  const std::uint32_t frames = 44100 * 3;
  const std::string nan80 = std::string("\x7f\xff\xc0", 3) + std::string(7, '\0');
  const std::string comm = std::string("\0\x01", 2) + be32(frames) + std::string("\0\x10", 2) + nan80;
  const std::string ssnd = std::string(8, '\0') + std::string(frames * 2, '\x01');
  const std::string body = "AIFFCOMM" + be32(comm.size()) + comm + "SSND" + be32(ssnd.size()) + ssnd;
  return "FORM" + be32(body.size()) + body;
}

// An M4A without its index: the file as an encoder writing its index last leaves it until the end.
std::string withoutIndex(const std::string& m4a) {
  const std::size_t index = m4a.find("moov");
  return index == std::string::npos ? "" : m4a.substr(0, index - 4);
}

TEST_F(DecodeTest, SaysWhatIsWrongWithTheFile) {
  const std::string mp3 = slurp(path("beat.mp3"));
  const std::string m4a = slurp(path("beat-aac.m4a"));
  ASSERT_FALSE(withoutIndex(m4a).empty()) << "the encoder wrote the index first";
  fs::create_directories(path("folder.wav"));
  const struct {
    const char* name;
    std::string bytes;  // written unless the name is of a folder or of a missing file
    const char* message;
  } cases[] = {
      {"empty.wav", "", "The file is empty"},
      {"empty.m4a", "", "The file is empty"},
      {"hundred-bytes.mp3", mp3.substr(0, 100), "The file is cut short"},
      {"rate-zero.wav", wavAtRate(0), "The file declares an impossible sample rate or channel count"},
      {"nan-rate.aiff", aiffWithNanRate(), "The file declares an impossible sample rate (67108864 Hz)"},
      {"no-index.m4a", withoutIndex(m4a), "The file has no audio index (it may be cut short or still being written)"},
      {"header-only.m4a", m4a.substr(0, 64), "The file has no audio index (it may be cut short or still being written)"},
      {"notes.mp3", "120 BPM, four on the floor\n", "Format not recognised."},
      {"missing.wav", "", "No such file or directory"},
      {"folder.wav", "", "It is a folder, not an audio file"},
  };
  for (const auto& c : cases) {
    const std::string file = path(c.name);
    if (std::string(c.name) != "missing.wav" && !fs::is_directory(file)) writeBytes(c.name, c.bytes);
    const AudioAnalysis a = analyzeAudio({file, -1});
    EXPECT_EQ(a.status.error, c.message) << c.name;
    EXPECT_FALSE(a.status.cancelled) << c.name;
  }

  // Cut short but with whole frames before the cut: what there is is read, and said to be too short.
  const AudioAnalysis blip = analyzeAudio({writeBytes("two-frames.mp3", mp3.substr(0, 1500)), -1});
  EXPECT_TRUE(blip.status.ok()) << blip.status.error;
  EXPECT_EQ(blip.outcome.analysis.error, "File is too short to detect a tempo");
  const std::vector<float> halfSecond(2 * 22050, 0.5f);
  writeWav(path("blip.wav"), halfSecond, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(analyzeAudio({path("blip.wav"), -1}).outcome.analysis.error, "File is too short to detect a tempo");
}

TEST_F(DecodeTest, OrlennaBpmPrintsOnlyItsOwnLinesAboutBrokenMp3s) {
  std::string garbled = slurp(path("beat.mp3"));
  for (std::size_t i = garbled.size() / 3; i < garbled.size() / 3 + 2000; ++i) garbled[i] = char(i * 7919 % 251);
  const std::string mp3 = slurp(path("beat.mp3"));
  std::vector<std::string> args = {ORLENNA_BPM};
  for (const auto& [name, bytes] : std::map<std::string, std::string>{{"a-garbled.mp3", garbled},
                                                                      {"b-cut.mp3", mp3.substr(0, 100)},
                                                                      {"c-half.mp3", mp3.substr(0, mp3.size() / 2 + 77)}})
    args.push_back(writeBytes(name, bytes));
  const Child run = spawn(args);
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.rfind("orlenna-bpm: " + path(""), 0), 0u) << "a line from elsewhere: " << line;
  EXPECT_NE(run.err.find(path("b-cut.mp3") + ": The file is cut short\n"), std::string::npos) << run.err;
}

// The MP3 decoder gives libsndfile's samples, bit for bit, and all of them: a file whose header
// announces fewer frames than it holds is read to its end.
TEST_F(DecodeTest, Mp3IsReadAsLibsndfileReadsItAndToItsEnd) {
  std::vector<float> ours;
  int channels = 0;
  const DecodeStatus status = decodeAudio(
      {path("beat.mp3"), -1},
      [&](const AudioFormat& format) {
        channels = format.channels;
        return true;
      },
      [&](const float* block, std::size_t frames) { ours.insert(ours.end(), block, block + frames * channels); });
  ASSERT_TRUE(status.ok()) << status.error;
  ASSERT_EQ(channels, 2);
  EXPECT_GE(ours.size() / 2, 12u * 44100) << "the whole twelve seconds";

  SF_INFO info{};
  SNDFILE* file = sf_open(path("beat.mp3").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> theirs(static_cast<std::size_t>(info.frames) * 2);
  theirs.resize(static_cast<std::size_t>(sf_readf_float(file, theirs.data(), info.frames)) * 2);
  sf_close(file);
  ASSERT_GT(theirs.size(), 44100u);
  ASSERT_LE(theirs.size(), ours.size());
  EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), ours.begin())) << "the samples differ";
}

// libsndfile keeps the reason of a failed open in one process-wide place; with files opened on
// several threads, each message must still be its own file's, and an M4A beside refused WAVs must
// still be read.
TEST_F(DecodeTest, EachFileKeepsItsOwnMessageWhenManyAreOpenedAtOnce) {
  const std::string wav = slurp(path("beat.wav"));
  // Refused by libsndfile itself, in microseconds: these are opened over and over. The others (one
  // libsndfile does not recognise, which then goes to GStreamer, the M4A and a good WAV) now and then.
  const std::vector<std::string> files = {
      writeBytes("r-no-data.wav", wav.substr(0, 36)),
      writeBytes("r-rate-zero.wav", wavAtRate(0)),
      writeBytes("r-text.wav", "not audio, only words\n"),
      path("beat-aac.m4a"),
      path("beat.wav"),
  };
  constexpr std::size_t OFTEN = 2;
  // Each file's message, and that its audio opens, when it is alone.
  const auto outcome = [](const std::string& file) {
    AudioFormat seen;
    const DecodeStatus status = decodeAudio(
        {file, -1},
        [&](const AudioFormat& format) {
          seen = format;
          return false;  // the format is enough
        },
        [](const float*, std::size_t) {});
    return status.error + " / " + std::to_string(seen.channels);
  };
  std::vector<std::string> alone;
  for (const std::string& file : files) alone.push_back(outcome(file));
  EXPECT_EQ(alone[0].rfind("Error in WAV file. No 'data' chunk marker.", 0), 0u) << alone[0];
  EXPECT_EQ(alone[2].rfind("Format not recognised.", 0), 0u) << alone[2];
  EXPECT_EQ(alone[3], " / 2") << "the M4A opens";

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3000; ++round) {
        const std::size_t count = round % 300 == 0 ? files.size() : OFTEN;
        for (std::size_t k = 0; k < count; ++k) {
          const std::size_t i = (k + static_cast<std::size_t>(t)) % count;
          if (outcome(files[i]) != alone[i]) ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Without the decoder a stream needs, the message names it and the package that brings it. The
// decoders are hidden, not removed: ranked below what decodebin will pick.
TEST_F(DecodeTest, NamesTheMissingDecoder) {
  const std::string hidden = "GST_PLUGIN_FEATURE_RANK=avdec_aac:NONE,avdec_aac_fixed:NONE,avdec_alac:NONE,"
                             "faad:NONE,fdkaacdec:NONE";
  const Child aac = spawn({ORLENNA_BPM, path("beat-aac.m4a")}, {hidden});
  EXPECT_EQ(aac.status, 1);
  EXPECT_EQ(aac.err, "orlenna-bpm: " + path("beat-aac.m4a") + ": No decoder for MPEG-4 AAC audio: install gstreamer1.0-libav\n");
  const Child alac = spawn({ORLENNA_BPM, path("beat-alac.m4a")}, {hidden});
  EXPECT_EQ(alac.status, 1);
  EXPECT_EQ(alac.err, "orlenna-bpm: " + path("beat-alac.m4a") +
                          ": No decoder for Apple Lossless Audio (ALAC): install gstreamer1.0-libav\n");
  // With the decoders in place, the same files are read.
  EXPECT_EQ(spawn({ORLENNA_BPM, path("beat-aac.m4a")}).status, 0);
}

// The one way files are opened, by the command line, the desktop program and the tag writer alike.
TEST_F(DecodeTest, UserFilesAreOpenedWithoutWaitingAndWatchedForChange) {
  const std::string fifo = path("pipe.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const struct {
    std::string file;
    const char* error;
    bool folder;
  } refused[] = {{path(""), "It is a folder, not an audio file", true},
                 {fifo, "It is not a regular file (a pipe)", false},  // at once, with no writer
                 {"/dev/null", "It is not a regular file (a device)", false},
                 {path("nothing-here.wav"), "No such file or directory", false}};
  for (const auto& r : refused) {
    const UserFileOpening opened = openUserFile(r.file);
    EXPECT_FALSE(opened.file) << r.file;
    EXPECT_EQ(opened.error, r.error) << r.file;
    EXPECT_EQ(opened.folder, r.folder) << r.file;
  }

  const std::string song = writeBytes("song.wav", "song");
  UserFileOpening opened = openUserFile(song);
  ASSERT_TRUE(opened.file) << opened.error;
  EXPECT_EQ(opened.file->changedAt(song), "");
  writeBytes("other.wav", "another song");
  fs::rename(path("other.wav"), song);
  EXPECT_EQ(opened.file->changedAt(song), "Another file took its name");
  EXPECT_EQ(opened.file->changed(), "The file is no longer there");

  const std::string grown = writeBytes("grown.wav", "short");
  opened = openUserFile(grown);
  ASSERT_TRUE(opened.file);
  std::ofstream(grown, std::ios::app) << " and longer";
  EXPECT_EQ(opened.file->changed(), "The file changed after it was given");
  fs::remove(grown);
  EXPECT_EQ(opened.file->changedAt(grown), "The file is no longer there");
}

}  // namespace
}  // namespace orlenna
