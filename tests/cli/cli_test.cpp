// orlenna-bpm as a user runs it: real files in every format it reads, broken and foreign
// files, its JSON, its exit statuses. The files are generated here.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "orlenna/analyze.h"
#include "signals.h"

namespace {

namespace fs = std::filesystem;
using orlenna::testsignals::kickHat;

using CliTest = orlenna::testcli::CliHarness;
using orlenna::testcli::CliRun;
using orlenna::testcli::slurp;

// Encodes the same 20 s, 120 BPM beat once per container and asks for the tempo as JSON. The
// expected figures are the same throughout, so a decoder that loses samples, or reports a wrong
// sample rate, shows up as a shifted tempo or duration.
TEST_F(CliTest, FindsTheTempoInEveryFormatItReads) {
  const std::vector<float> beat = kickHat(120, 20, 44100);
  const struct {
    const char* name;
    int format;
  } formats[] = {
      {"beat.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"beat.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
      {"beat.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"beat.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"beat.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
  };
  for (const auto& f : formats) {
    const std::string file = writeAudio(f.name, f.format, beat, 44100);
    const CliRun r = run({"--json", file});
    // Fatal on purpose: a failed run need not print JSON, and parsing that output would throw and
    // hide the message on stderr.
    ASSERT_EQ(r.status, 0) << f.name << ": " << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_NEAR(j["bpm"].get<double>(), 120, 0.05) << f.name;
    EXPECT_NEAR(j["duration"].get<double>(), 20, 0.1) << f.name;  // lossy coders pad a little
  }
}

// A tempo outside the range is doubled or halved until it fits: 120 becomes 240 for 150-250 and 60
// for 40-100. The last two ranges already contain 120, which must come back unchanged.
TEST_F(CliTest, RangeFoldsTheTempoIntoItAndLeavesATempoInsideAlone) {
  const std::string file = writeAudio("range.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kickHat(120, 20, 44100), 44100);
  const struct {
    const char* range;
    double bpm;
  } cases[] = {{"150-250", 240}, {"40-100", 60}, {"70-140", 120}, {"85-175", 120}};
  for (const auto& c : cases) {
    const CliRun r = run({"--json", "--range", c.range, file});
    ASSERT_EQ(r.status, 0) << c.range << ": " << r.err;
    EXPECT_NEAR(nlohmann::json::parse(r.out)["bpm"].get<double>(), c.bpm, 0.05) << c.range;
  }
  // In turn: bounds reversed, no upper bound, no number at all, trailing characters after a valid
  // range, and a lower bound of zero. Each is a usage error (status 2), distinct from the status 1
  // of a file that can't be analysed, and the message must show the expected LOW-HIGH form.
  for (const char* bad : {"140-70", "70", "fast", "70-140x", "0-100"}) {
    const CliRun r = run({"--range", bad, file});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("LOW-HIGH"), std::string::npos) << bad << ": " << r.err;
  }
}

TEST_F(CliTest, TextLineNamesTheFileAndEveryFigure) {
  const std::string file = writeAudio("line.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kickHat(120, 16, 44100, 0), 44100);
  const CliRun r = run({file});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with position 0 can match only at the very start, so comparing it with 0 is a "starts
  // with" test.
  EXPECT_EQ(r.out.rfind(file + ": 120.00 BPM, confidence ", 0), 0u) << r.out;
  for (const char* part : {"%, downbeat ", ", beat offset ", " s, ", "loop", ", alternatives "})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  EXPECT_EQ(r.err, "");  // no progress line when stderr is not a terminal
}

// Streaming decode, mix and resampling must not change a single bit of the answer.
TEST_F(CliTest, JsonCarriesTheEngineAnswerForTheMixedSignalExactly) {
  struct Case {
    const char* name;
    int rate;
    double seconds;
    double quietUntil;  // seconds at a tenth of the level, so that a long file's loudest
  };                    // stretch starts later and the beat offset must count the rest
  // 25 s is analysed whole; 400 s is cut to its loudest 300 s while it is decoded.
  for (const Case c : {Case{"exact.wav", 48000, 25, 0}, Case{"long.wav", 8000, 400, 80}}) {
    std::vector<float> mono = kickHat(126, c.seconds, c.rate);
    // For long.wav this scales the first 80 * 8000 = 640000 samples; exact.wav has quietUntil 0
    // and stays untouched.
    for (std::size_t i = 0; i < static_cast<std::size_t>(c.quietUntil * c.rate); ++i) mono[i] *= 0.1f;
    const std::string file = writeAudio(c.name, SF_FORMAT_WAV | SF_FORMAT_FLOAT, mono, c.rate);
    std::vector<float> mix(mono.size());
    // Repeats, operation by operation in float, what writeAudio does to the right channel followed
    // by an average of both. Shortening it to mono[i] * 0.9f could round differently and break the
    // exact comparisons below. The file holds float samples, so writing it adds no quantisation
    // either.
    for (std::size_t i = 0; i < mono.size(); ++i) mix[i] = (mono[i] + mono[i] * 0.8f) / 2.0f;
    const orlenna::Analysis expected = orlenna::analyze({mix.data(), mix.size(), double(c.rate), c.seconds});
    ASSERT_TRUE(expected.ok()) << c.name << ": " << expected.error;
    const orlenna::AnalysisResult& e = *expected.result;

    const CliRun r = run({"--json", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // ordered_json keeps the keys as printed; plain nlohmann::json would sort them, and the order
    // check below would no longer see the program's own order.
    const auto j = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "duration", "bpm", "beatOffset", "downbeat",
                                              "confidence", "snapped", "alternatives"}));
    EXPECT_EQ(j["file"], file);
    // The duration is that of the whole file, 400 s for long.wav, even though only 300 s of it are
    // analysed.
    EXPECT_EQ(j["duration"].get<double>(), c.seconds) << c.name;
    // Compared with EXPECT_EQ, not EXPECT_NEAR: the printed number must have enough digits to read
    // back as the identical double.
    EXPECT_EQ(j["bpm"].get<double>(), e.bpm) << c.name;
    EXPECT_EQ(j["beatOffset"].get<double>(), e.beatOffset) << c.name;
    EXPECT_EQ(j["downbeat"].get<int>(), e.downbeat) << c.name;
    EXPECT_EQ(j["confidence"].get<double>(), e.confidence) << c.name;
    EXPECT_EQ(j["alternatives"].get<std::vector<double>>(), e.alternatives) << c.name;
    // The snapped result is optional. When the engine has none, the key must still be there with
    // the value null, as the key list above requires.
    if (e.snapped) {
      EXPECT_EQ(j["snapped"]["beats"], e.snapped->beats) << c.name;
      EXPECT_EQ(j["snapped"]["bars"], e.snapped->bars) << c.name;
    } else {
      EXPECT_TRUE(j["snapped"].is_null()) << c.name;
    }
    // Frees the space before the next case: 400 s at 8000 Hz in two float channels is about 25.6
    // MB. After a fatal failure the file stays until the suite's folder is removed.
    fs::remove(file);
  }
}

// Builds a 44-byte WAV header with no samples after it; callers append those themselves. Nothing
// is checked, so that tests can ask for impossible values such as zero channels or a zero rate.
std::string wavHeader(int channels, int rate, int bits, std::uint32_t dataBytes) {
  std::string h;
  // Writes the low byte first, as RIFF requires, whatever the byte order of the machine.
  const auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) h += char(v >> (8 * i)); };
  const auto u16 = [&](std::uint16_t v) { h += char(v & 0xff); h += char(v >> 8); };
  h += "RIFF"; u32(36 + dataBytes); h += "WAVEfmt "; u32(16);
  // Format tag 3 is IEEE float and 1 is integer PCM, so 32 bits here always means float. Mono at
  // 44100 Hz and 32 bits gives 176400 bytes per second and, on the next line, 4 bytes per frame.
  u16(bits == 32 ? 3 : 1); u16(channels); u32(rate); u32(rate * channels * bits / 8);
  u16(channels * bits / 8); u16(bits);
  h += "data"; u32(dataBytes);
  return h;
}

TEST_F(CliTest, BrokenAndForeignFilesAreNamedWithAReasonNeverACrash) {
  const std::string good = writeAudio("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kickHat(120, 10, 44100), 44100);
  const std::string goodBytes = slurp(good);
  const std::string flac = slurp(writeAudio("source.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kickHat(120, 10, 44100), 44100));
  // Two seconds of mono float, 352800 bytes, longer than the half second refused below as too
  // short, so that the single NaN at sample 30000 is what gets the file rejected.
  std::string nanSamples = wavHeader(1, 44100, 32, 44100 * 4 * 2);
  for (int i = 0; i < 44100 * 2; ++i) {
    const float v = i == 30000 ? std::numeric_limits<float>::quiet_NaN() : float(i % 100) / 100.0f;
    nanSamples.append(reinterpret_cast<const char*>(&v), 4);
  }
  fs::create_directory(path("folder.wav"));
  // The cuts of goodBytes rely on a 44-byte header: 44 bytes leave no audio, and 44100 * 2 more
  // bytes are 22050 stereo 16-bit frames, half a second.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;  // expected in the message; empty: any message will do
  } broken[] = {
      {"empty.wav", "", ""},
      {"notes.txt", "120 BPM, four on the floor, see you at the gig\n", ""},
      {"header-cut.wav", goodBytes.substr(0, 30), ""},
      {"header-only.wav", goodBytes.substr(0, 44), "too short"},
      {"half-second.wav", goodBytes.substr(0, 44 + 44100 * 2), "too short"},
      {"flac-header-cut.flac", flac.substr(0, 20), ""},
      {"zero-channels.wav", wavHeader(0, 44100, 16, 4) + std::string(4, '\0'), ""},
      {"rate-500.wav", wavHeader(1, 500, 16, 2000) + std::string(2000, '\x11'), "Unsupported sample rate"},
      {"nan.wav", nanSamples, "invalid samples"},
  };
  // The good file must stay first: the combined run below expects its line at the start of stdout
  // and checks the errors from index 1 on.
  std::vector<std::string> all = {good};
  for (const auto& b : broken) {
    const std::string file = writeBytes(b.name, b.bytes);
    all.push_back(file);
    const CliRun r = run({file});
    EXPECT_EQ(r.status, 1) << b.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << b.name;
    EXPECT_EQ(r.err.rfind("orlenna-bpm: " + file + ": ", 0), 0u) << r.err;
    // Longer than the bare prefix and newline, so some reason was given. The next check can't
    // prove that for an empty reason, since an empty string is found in any text.
    EXPECT_GT(r.err.size(), ("orlenna-bpm: " + file + ": \n").size()) << b.name;
    EXPECT_NE(r.err.find(b.reason), std::string::npos) << b.name << ": " << r.err;
  }
  for (const char* name : {"folder.wav", "missing.wav"}) {
    const CliRun r = run({path(name)});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err.rfind("orlenna-bpm: " + path(name) + ": ", 0), 0u) << r.err;
  }

  // All at once: the good file is still analysed, every bad one named exactly once.
  const CliRun r = run(all);
  // One failed file is enough for status 1, even though another was analysed.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind(good + ": ", 0), 0u) << r.out;
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::string named = "orlenna-bpm: " + all[i] + ": ";
    EXPECT_NE(r.err.find(named), std::string::npos) << named;
    EXPECT_EQ(r.err.find(named), r.err.rfind(named)) << named;
  }
}

TEST_F(CliTest, ParallelRunsPrintTheSameLinesInTheOrderGiven) {
  std::vector<std::string> files;
  for (int bpm : {96, 110, 128, 140, 174}) {
    const std::string name = "tempo-" + std::to_string(bpm) + ".flac";
    files.push_back(writeAudio(name, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kickHat(bpm, 12, 44100), 44100));
  }
  std::vector<std::string> serial = {"-j", "1"}, parallel = {"-j", "3"};
  serial.insert(serial.end(), files.begin(), files.end());
  parallel.insert(parallel.end(), files.begin(), files.end());
  // Both runs write to the same stdout and stderr files. That works because run() waits and reads
  // the output back before the second run starts.
  const CliRun one = run(serial), three = run(parallel);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(one.out, three.out);
  std::size_t at = 0;
  for (const std::string& file : files) {
    // Each search starts where the previous file was found, so a line printed too early is missed
    // and reported. Once one is missing, `at` is npos and the later searches fail too.
    at = one.out.find(file + ": ", at);
    EXPECT_NE(at, std::string::npos) << file << " out of order in\n" << one.out;
  }
}

// Files analysed four at a time, refused ones of several kinds among good ones: every message
// belongs to its own file, run after run, and the good files (an M4A among them) are all read.
TEST_F(CliTest, ParallelRunsGiveEachFileItsOwnMessage) {
  const std::string good = writeAudio("p-good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kickHat(120, 2, 44100), 44100);
  const std::string goodBytes = slurp(good);
  const std::string m4a = encodeM4a(good, path("p-good.m4a"));
  // encodeM4a returns an empty string on failure; the test then fails instead of skipping the M4A
  // case.
  ASSERT_FALSE(m4a.empty()) << "no AAC encoder (gstreamer1.0-libav, gstreamer1.0-tools)";
  const std::vector<std::string> files = {
      writeBytes("p-text.wav", "120 BPM, four on the floor\n"),
      m4a,
      writeBytes("p-no-data.wav", goodBytes.substr(0, 36)),
      writeBytes("p-rate-zero.wav", wavHeader(1, 0, 16, 8000) + std::string(8000, '\x11')),
      good,
      writeBytes("p-noise.flac", std::string(3000, '\x5a')),
      writeBytes("p-cut.wav", goodBytes.substr(0, 3000)),
      m4a,
      writeBytes("p-empty.wav", ""),
      good,
  };
  // What each file yields when run by itself is the reference for the parallel rounds. The checks
  // on alone[1] and alone[2] depend on the order of the list above.
  std::vector<std::string> alone;
  for (const std::string& file : files) {
    const CliRun r = run({file});
    alone.push_back(r.out + r.err);
  }
  EXPECT_EQ(alone[2], "orlenna-bpm: " + files[2] + ": Error in WAV file. No 'data' chunk marker.\n");
  EXPECT_EQ(alone[1].rfind(m4a + ": ", 0), 0u) << alone[1];
  std::vector<std::string> args = {"-j", "4"};
  args.insert(args.end(), files.begin(), files.end());
  // Thread timing differs between runs, so a mixed-up message may show only now and then; twenty
  // rounds give it more chances. Each text must appear whole, which also catches output of two
  // files interleaved.
  for (int round = 0; round < 20; ++round) {
    const CliRun r = run(args);
    const std::string all = r.out + r.err;
    for (std::size_t i = 0; i < files.size(); ++i)
      ASSERT_NE(all.find(alone[i]), std::string::npos) << "round " << round << ": " << alone[i] << "in\n" << all;
  }
}

// No x.wav is ever written, so status 2 also shows that a bad option takes precedence over the
// status 1 of a missing file.
TEST_F(CliTest, UsageErrorsExitWithTwoAndHelpDocumentsTheTool) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"-j", "0", "x.wav"}, 2},
      {{"--jobs", "many", "x.wav"}, 2},
      {{"--tempo", "x.wav"}, 2},
      {{"--help"}, 0},
  };
  for (const auto& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << r.err;
  }
  // Valid options without a file get the same message as no arguments at all.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--json"}, {"-r", "-j", "2"}})
    EXPECT_EQ(run(args).err, "orlenna-bpm: no input files (try --help)\n") << ::testing::PrintToString(args);
  const std::string help = run({"--help"}).out;
  for (const char* topic : {"--json", "--jobs", "Exit status", "beatOffset", "MP3"})
    EXPECT_NE(help.find(topic), std::string::npos) << topic;
}

}  // namespace
