// orlenna-bpm's command line around the analysis: formats, names that could break a line or
// drive the terminal, folders, standard input, inputs that are not files, output that cannot be
// written, tags written into the files, and the progress line on a terminal.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

#include "build_info.h"
#include "cli_harness.h"
#include "orlenna/decode.h"
#include "signals.h"

namespace {

namespace fs = std::filesystem;
using orlenna::testcli::CliRun;
using orlenna::testcli::slurp;
using orlenna::testsignals::kickHat;

class CliFeatures : public orlenna::testcli::CliHarness {
 protected:
  // Writes ten seconds of beat as 16-bit WAV and returns the file's path. A test that needs
  // several copies calls this once and copies the file.
  static std::string beatWav(const std::string& name, double bpm = 120) {
    return writeAudio(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kickHat(bpm, 10, 44100), 44100);
  }

  // Line ends are dropped and a final newline adds no empty entry: "a\nb\n" gives two lines and
  // empty text gives none. The size of the result can therefore be compared with the number of
  // files.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

// Undoes the escaping the help describes.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // Leaves i on the letter after the backslash, and the loop's own step then moves past it. The
    // x case takes two hex digits more: for "\x1b", i goes from 1 to 3, the b, and one byte 0x1b
    // is added. An escape with any other letter adds nothing, so the comparison with the real name
    // fails.
    const char c = s[++i];
    if (c == 't') out += '\t';
    else if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == '\\') out += '\\';
    else if (c == 'x') out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)), i += 2;
  }
  return out;
}

TEST_F(CliFeatures, VersionAndHelpAnswerAtOnce) {
  const CliRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "orlenna-bpm " ORLENNA_VERSION "\n");
  const std::string help = run({"--help"}).out;
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test. The tests below use the same form.
  EXPECT_EQ(help.rfind("Usage: orlenna-bpm [OPTIONS] files...\n", 0), 0u) << help;
  for (const char* topic : {"--format", "tsv", "--write-tag", "--recursive", "standard input", "fileBase64", "\\xHH"})
    EXPECT_NE(help.find(topic), std::string::npos) << topic;
  // The default number of jobs is the running machine's, not a count written into the help.
  EXPECT_NE(help.find("(default: number of cores)"), std::string::npos) << help;
  EXPECT_EQ(help.find("]="), std::string::npos) << help;
  // Help that cannot be written is a failure too.
  EXPECT_EQ(run({"--help"}, {.out = "/dev/full"}).status, 1);
}

TEST_F(CliFeatures, NamesStayOnOneLineAndSendNothingToTheTerminal) {
  const std::string source = beatWav("plain.wav");
  // The literal with \x9b is split because a hex escape takes every hex digit that follows, and
  // the 2 of "2J" would become part of it. The bytes c2 9b are U+009B in UTF-8, a single control
  // character that terminals may treat like ESC [. The last name holds a printable é, which must
  // not be escaped in the text format.
  const std::vector<std::string> names = {"tab\there.wav", "colon: and space.wav", "new\nline.wav",
                                          "esc\x1b[31mred.wav", "back\\slash.wav", "bell\x07.wav",
                                          "c1 \xc2\x9b" "2J.wav", "caf\xc3\xa9.wav"};
  std::vector<std::string> files;
  for (const std::string& name : names) {
    fs::copy_file(source, path(name));
    files.push_back(path(name));
  }
  // tsv: a header, then one row per file with seven columns, the name last and recoverable.
  std::vector<std::string> args = {"--format", "tsv"};
  args.insert(args.end(), files.begin(), files.end());
  const CliRun tsv = run(args);
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  const auto rows = lines(tsv.out);
  // An assertion that ends the test, because the loop below reads rows[i + 1] for each file.
  ASSERT_EQ(rows.size(), files.size() + 1) << tsv.out;
  EXPECT_EQ(rows[0], "bpm\tconfidence\tdownbeat\tbeatOffset\tloopBars\talternatives\tfile");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& row = rows[i + 1];
    // Seven columns have six tabs between them, so a tab left raw in "tab\there.wav" would make a
    // seventh. The same rule lets the last tab mark where the name starts.
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 6) << row;
    EXPECT_EQ(row.rfind("120.00\t", 0), 0u) << row;
    EXPECT_EQ(unescape(row.substr(row.rfind('\t') + 1)), files[i]) << row;
  }
  // text: one line per file, no control character but the line ends, é as it is.
  args.erase(args.begin(), args.begin() + 2);
  const CliRun text = run(args);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(lines(text.out).size(), files.size()) << text.out;
  // The loop variable is unsigned because the two bytes of é, c3 and a9, would be negative in a
  // signed char and fail the comparison. The bytes of U+009B pass this test for the same reason,
  // so the next line looks for them separately.
  for (unsigned char c : text.out) EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c);
  EXPECT_EQ(text.out.find("\xc2\x9b"), std::string::npos);
  EXPECT_NE(text.out.find("caf\xc3\xa9.wav: 120.00 BPM"), std::string::npos);
  EXPECT_NE(text.out.find("new\\nline.wav: "), std::string::npos);
  // Messages about a file escape its name too.
  const CliRun missing = run({path("gone\n\x1b[2J.wav")});
  EXPECT_EQ(missing.status, 1);
  // The name itself holds a line feed, so a single line of output shows that it was escaped.
  EXPECT_EQ(lines(missing.err).size(), 1u) << missing.err;
  EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);
}

TEST_F(CliFeatures, JsonKeepsANameThatIsNotUtf8Recoverable) {
  // The first name holds é as the single byte e9, which is not valid UTF-8; the second holds it as
  // c3 a9, which is. JSON text has to be UTF-8, so only the second can be given as it stands.
  const std::string odd = path("latin1 \xe9t\xe9.wav"), fine = path("fine \xc3\xa9.wav");
  fs::copy_file(beatWav("source.wav"), odd);
  fs::copy_file(path("source.wav"), fine);
  const CliRun r = run({"--json", odd, fine});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 2u);
  const auto a = nlohmann::json::parse(rows[0]), b = nlohmann::json::parse(rows[1]);
  // Each invalid byte shows as U+FFFD (ef bf bd). That loses which byte it was, which is why the
  // exact name has to come from fileBase64.
  EXPECT_EQ(a["file"], path("latin1 \xef\xbf\xbdt\xef\xbf\xbd.wav"));
  ASSERT_TRUE(a.contains("fileBase64"));
  // base64 of the name's bytes, decoded here by hand.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0, value = 0;
  for (char c : a["fileBase64"].get<std::string>()) {
    if (c == '=') break;
    // Each character adds six bits, and a byte is taken from the top as soon as eight are waiting.
    // For "TW", 19 << 6 | 22 is 1238 with 12 bits waiting; 1238 >> 4 is 77, the letter M, and four
    // bits stay for the next character. Bits already used remain higher up in value, and the mask
    // removes them.
    value = value << 6 | alphabet.find(c);
    if ((bits += 6) >= 8) bytes += static_cast<char>((value >> (bits -= 8)) & 0xff);
  }
  EXPECT_EQ(bytes, odd);
  EXPECT_EQ(b["file"], fine);
  EXPECT_FALSE(b.contains("fileBase64"));
}

TEST_F(CliFeatures, FoldersAreRefusedOrWalkedWithRecursive) {
  // Three audio files lie at three depths, beside a hidden folder and two files of other kinds.
  // The names make the order testable: sorted by file name alone, a.FLAC would come before b.wav,
  // while the results below must start with b.wav. The upper-case extension must be recognised
  // too.
  const fs::path top = path("set");
  fs::create_directories(top / "sub" / "deeper");
  fs::create_directories(top / ".cache");
  fs::copy_file(beatWav("w.wav"), top / "b.wav");
  fs::copy_file(writeAudio("w.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kickHat(128, 10, 44100), 44100),
                top / "sub" / "a.FLAC");
  // Copies the w.wav that beatWav() wrote a few lines up, so this has to stay after that call.
  fs::copy_file(path("w.wav"), top / "sub" / "deeper" / "c.wav");
  fs::copy_file(path("w.wav"), top / ".cache" / "hidden.wav");
  writeBytes("set/notes.txt", "120 BPM\n");
  writeBytes("set/sub/cover.jpg", "\xff\xd8\xff");

  const CliRun plain = run({top.string()});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.err, "orlenna-bpm: " + top.string() + ": It is a folder, not an audio file: use -r to analyse a folder\n");

  for (const char* flag : {"-r", "--recursive"}) {
    const CliRun r = run({flag, top.string()});
    // Skipped files are mentioned on standard error but do not turn the run into a failure.
    EXPECT_EQ(r.status, 0) << r.err;
    const auto found = lines(r.out);
    ASSERT_EQ(found.size(), 3u) << r.out;
    EXPECT_EQ(found[0].rfind((top / "b.wav").string() + ": 120.00 BPM", 0), 0u) << found[0];
    EXPECT_EQ(found[1].rfind((top / "sub" / "a.FLAC").string() + ": 128.00 BPM", 0), 0u) << found[1];
    EXPECT_EQ(found[2].rfind((top / "sub" / "deeper" / "c.wav").string() + ": ", 0), 0u) << found[2];
    EXPECT_NE(r.err.find((top / "notes.txt").string() + ": skipped, not an audio file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((top / "sub" / "cover.jpg").string() + ": skipped, not an audio file"), std::string::npos);
    EXPECT_EQ(r.err.find("hidden"), std::string::npos) << r.err;
  }
}

TEST_F(CliFeatures, StandardInputIsReadWithDash) {
  const std::string file = beatWav("in.wav", 132);
  const CliRun redirected = run({"--json", "-"}, {.in = file});
  ASSERT_EQ(redirected.status, 0) << redirected.err;
  EXPECT_EQ(nlohmann::json::parse(redirected.out)["file"], "-");
  EXPECT_NEAR(nlohmann::json::parse(redirected.out)["bpm"].get<double>(), 132, 0.05);

  // Through a pipe, which cannot seek: the same answer.
  const std::string command = "cat '" + file + "' | '" ORLENNA_BPM "' --json - 2>&1";
  // The command joins standard error to the pipe, so the equality below also shows that nothing
  // was written there.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string piped;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) piped.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << piped;
  EXPECT_EQ(piped, redirected.out);

  // Standard input can be read through only once. Naming it twice is refused with status 2, unlike
  // the 1 of a file that failed.
  EXPECT_EQ(run({"-", "-"}, {.in = file}).status, 2);

  // Nothing on standard input, redirected or piped: said so, rather than an unknown format.
  const std::string nothing = writeBytes("nothing.wav", "");
  const CliRun empty = run({"-"}, {.in = nothing});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "orlenna-bpm: -: Standard input is empty\n");
  FILE* emptyPipe = popen("true | '" ORLENNA_BPM "' - 2>&1", "r");
  ASSERT_NE(emptyPipe, nullptr);
  std::string said;
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, emptyPipe)) > 0;) said.append(buffer, n);
  // A shell pipeline ends with the status of its last command, so this is the program's own status
  // and not that of true.
  EXPECT_EQ(WEXITSTATUS(pclose(emptyPipe)), 1);
  EXPECT_EQ(said, "orlenna-bpm: -: Standard input is empty\n");
}

TEST_F(CliFeatures, APipeOrADeviceAmongTheFilesIsRefusedAtOnce) {
  const std::string a = beatWav("first.wav"), b = beatWav("second.wav", 140);
  const std::string fifo = path("fifo.wav");
  // Nothing ever opens the writing end, so a plain blocking open for reading would wait for good.
  // /dev/zero is the opposite trap: it opens at once and never ends. The time limit below catches
  // a run held up by either.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const auto start = std::chrono::steady_clock::now();
  const CliRun r = run({"-j", "2", a, fifo, "/dev/zero", b}, {.timeoutSeconds = 30});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10) << "the batch waited on the pipe";
  EXPECT_EQ(r.status, 1);
  const auto found = lines(r.out);
  // The two refused inputs make the status 1, yet the files around them are still answered, in the
  // order given, although two jobs work on them.
  ASSERT_EQ(found.size(), 2u) << r.out;
  EXPECT_EQ(found[0].rfind(a + ": 120.00 BPM", 0), 0u);
  EXPECT_EQ(found[1].rfind(b + ": 140.00 BPM", 0), 0u);
  EXPECT_NE(r.err.find(fifo + ": It is not a regular file (a pipe)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("/dev/zero: It is not a regular file (a device)"), std::string::npos) << r.err;
}

TEST_F(CliFeatures, ResultsThatCannotBeWrittenAreAnError) {
  const std::string file = beatWav("full.wav");
  // /dev/full can be opened but fails each write for lack of space. Only the start of the message
  // is compared, since the reason after it may differ between the two cases.
  for (const auto& streams : {Streams{.out = "/dev/full"}, Streams{.closeOut = true}}) {
    const CliRun r = run({file}, streams);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("orlenna-bpm: cannot write the results: ", 0), 0u) << r.err;
  }
}

// What the project's decoder reads from a file, every sample.
std::vector<float> decodedSamples(const std::string& file) {
  std::vector<float> samples;
  // The first callback accepts whatever format is found; the second is handed blocks with one
  // float per frame and appends them in order.
  const orlenna::DecodeStatus status = orlenna::decodeAudio(
      {file, -1}, [](const orlenna::AudioFormat&) { return true; },
      [&](const float* block, std::size_t frames) { samples.insert(samples.end(), block, block + frames); });
  // An ASSERT would not compile in a function that returns a value. After a failed decode the
  // samples read so far are returned, but the test is already marked as failed.
  EXPECT_TRUE(status.ok()) << file << ": " << status.error;
  return samples;
}

TEST_F(CliFeatures, WriteTagStoresTheTempoAndLeavesTheAudioAlone) {
  const std::vector<float> beat = kickHat(126, 12, 44100);
  const std::string mp3 = writeAudio("tag.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, beat, 44100);
  const std::string flac = writeAudio("tag.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, beat, 44100);
  const std::string m4a = encodeM4a(writeAudio("for-m4a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, beat, 44100), path("tag.m4a"));
  ASSERT_FALSE(m4a.empty()) << "no AAC encoder (gstreamer1.0-libav, gstreamer1.0-tools)";
  const std::vector<std::string> files = {mp3, flac, m4a};
  std::vector<std::vector<float>> before;
  // Taken before the run because the tag goes into these same files. Their bytes are bound to
  // change, so the decoded samples are what can be compared.
  for (const std::string& f : files) before.push_back(decodedSamples(f));

  std::vector<std::string> args = {"--json", "--write-tag"};
  args.insert(args.end(), files.begin(), files.end());
  const CliRun r = run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 3u);
  // Each file keeps its own tempo for the checks below, because lossy encoding may shift the
  // answer slightly from one format to another.
  std::vector<double> bpm;
  for (const auto& row : rows) bpm.push_back(nlohmann::json::parse(row)["bpm"].get<double>());

  {
    // The braces around each block close the TagLib file before the samples are decoded again.
    TagLib::MPEG::File f(mp3.c_str());
    ASSERT_TRUE(f.ID3v2Tag());
    const auto frames = f.ID3v2Tag()->frameListMap()["TBPM"];
    // Exactly one frame: an empty list would make front() invalid, and a second frame would leave
    // the tempo ambiguous.
    ASSERT_EQ(frames.size(), 1u);
    // This tag holds a whole number, so a tempo of 125.97 is expected as "126".
    EXPECT_EQ(frames.front()->toString().to8Bit(), std::to_string(std::lround(bpm[0])));
  }
  {
    TagLib::FLAC::File f(flac.c_str());
    ASSERT_TRUE(f.xiphComment());
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", bpm[1]);
    // FLAC keeps two decimals. Both sides are compared as numbers, so "126" and "126.00" count as
    // the same.
    EXPECT_DOUBLE_EQ(std::stod(f.xiphComment()->fieldListMap()["BPM"].front().to8Bit()), std::stod(expected));
  }
  {
    TagLib::MP4::File f(m4a.c_str());
    ASSERT_TRUE(f.tag() && f.tag()->contains("tmpo"));
    EXPECT_EQ(f.tag()->item("tmpo").toInt(), std::lround(bpm[2]));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(decodedSamples(files[i]), before[i]) << files[i];
    EXPECT_NEAR(bpm[i], 126, 0.6) << files[i];
  }
  // Each tag is reported with the file's result.
  EXPECT_EQ(nlohmann::json::parse(rows[0])["tag"], "ID3v2.4 TBPM=" + std::to_string(std::lround(bpm[0])));
  EXPECT_EQ(nlohmann::json::parse(rows[2])["tag"], "MP4 tmpo=" + std::to_string(std::lround(bpm[2])));
  // Nothing left beside them.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".orlenna-tag-"), std::string::npos) << entry.path();
}

// What a run with --write-tag says about each file, in each format: the tag written, or why none was.
// A tempo the page calls of low confidence (a second and a half of beats) is written only with --force.
TEST_F(CliFeatures, EachTagIsReportedAndALowConfidenceTempoNeedsForce) {
  const std::string sure = beatWav("sure.wav");
  const std::string unsure = writeAudio("unsure.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kickHat(120, 1.5, 44100), 44100);
  // A run without --write-tag leaves the file as it is and supplies the confidence and tempo from
  // which the expected messages are built.
  const CliRun probe = run({"--json", unsure});
  ASSERT_EQ(probe.status, 0) << probe.err;
  const double confidence = nlohmann::json::parse(probe.out)["confidence"].get<double>();
  // What so short a file is answered is not the point here; the tag must carry that answer.
  const std::string unsureTag = "ID3v2.4 TBPM=" + std::to_string(std::lround(nlohmann::json::parse(probe.out)["bpm"].get<double>()));
  // The rest of the test depends on falling below the 45% limit. If the analysis becomes surer of
  // so short a file, this stops here with a clear reason instead of failing further down.
  ASSERT_LT(confidence, 0.45) << "the short file is not a low-confidence case any more";
  // Rounded to a whole percentage as the message shows it: 0.312 becomes "31%".
  const std::string percent = std::to_string(std::lround(confidence * 100)) + "%";
  const std::string unsureBytes = slurp(unsure);

  const CliRun json = run({"--json", "--write-tag", sure, unsure});
  // Both files were analysed and both have a row, but one tag held back is enough for status 1.
  EXPECT_EQ(json.status, 1);
  const auto rows = lines(json.out);
  ASSERT_EQ(rows.size(), 2u) << json.out;
  EXPECT_EQ(nlohmann::json::parse(rows[0])["tag"], "ID3v2.4 TBPM=120");
  // The key is present with a null value, which tells a tag that was not written from a run that
  // was not asked for one, where the key is absent.
  EXPECT_TRUE(nlohmann::json::parse(rows[1])["tag"].is_null());
  EXPECT_EQ(json.err, "orlenna-bpm: " + unsure + ": Tag not written: the confidence, " + percent +
                          ", is below 45% (--force writes it anyway)\n");
  EXPECT_EQ(slurp(unsure), unsureBytes);

  const CliRun tsv = run({"--format", "tsv", "--write-tag", "--force", sure, unsure});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  const auto table = lines(tsv.out);
  ASSERT_EQ(table.size(), 3u) << tsv.out;
  EXPECT_EQ(table[0], "bpm\tconfidence\tdownbeat\tbeatOffset\tloopBars\talternatives\ttag\tfile");
  // The tabs on both sides show that the tag fills a whole column, directly before the file name.
  EXPECT_NE(table[1].find("\tID3v2.4 TBPM=120\t" + sure), std::string::npos) << table[1];
  EXPECT_NE(table[2].find("\t" + unsureTag + "\t" + unsure), std::string::npos) << table[2];

  const CliRun text = run({"--write-tag", sure});
  EXPECT_EQ(text.status, 0) << text.err;
  // The expected ending is 26 characters long with its line feed: 9 for ", tagged ", 8 for
  // "ID3v2.4 " and 9 for the rest. Changing the text means changing this number.
  EXPECT_EQ(text.out.substr(text.out.size() - 26), ", tagged ID3v2.4 TBPM=120\n") << text.out;
  // Without --write-tag, nothing about tags anywhere.
  EXPECT_EQ(nlohmann::json::parse(run({"--json", sure}).out).count("tag"), 0u);
  EXPECT_EQ(lines(run({"--format", "tsv", sure}).out)[0].find("tag"), std::string::npos);
}

TEST_F(CliFeatures, AFileWhoseAnalysisFailedIsNeverWritten) {
  const std::string good = beatWav("good.wav");
  const std::string tooShort = writeAudio("short.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kickHat(120, 0.5, 44100), 44100);
  const std::string fake = writeBytes("fake.mp3", "not audio at all, only words\n");
  // The time is kept beside the bytes because a file rewritten with identical content would pass a
  // comparison of bytes alone.
  struct Before {
    std::string bytes;
    fs::file_time_type time;
  };
  std::vector<Before> before;
  for (const std::string& f : {tooShort, fake}) before.push_back({slurp(f), fs::last_write_time(f)});
  // The good file stands between the two bad ones, so its single result also shows that a failure
  // before it does not stop the batch.
  const CliRun r = run({"--write-tag", tooShort, good, fake});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
  EXPECT_EQ(slurp(tooShort), before[0].bytes);
  EXPECT_EQ(fs::last_write_time(tooShort), before[0].time);
  EXPECT_EQ(slurp(fake), before[1].bytes);
  EXPECT_EQ(fs::last_write_time(fake), before[1].time);
  // Standard input has no tag: said so, nothing else happens.
  const CliRun in = run({"--write-tag", "-"}, {.in = good});
  EXPECT_EQ(in.status, 1);
  EXPECT_NE(in.err.find("-: Standard input has no tag to write"), std::string::npos) << in.err;
}

// Runs the program on a pseudo-terminal, as in a person's shell, and returns all it showed.
std::string onTerminal(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ORLENNA_BPM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // These pointers lead into the strings of argv, so argv must not change before execv has used
  // them. The list has to end with a null pointer.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // Returns only if the program could not be started. _exit then ends the child without running
    // the exit handlers or flushing the output buffers it inherited from the test process.
    execv(raw[0], raw.data());
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  // Read before waiting for the child: a program that fills the terminal's buffer blocks until
  // someone reads, and waiting first could then hang both. On Linux the read fails once the other
  // side is closed, which ends the loop as an end of file would.
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
  // The terminal can say the program hung up while its last writes are still on their way
  // to the reading side: once it has exited, read what arrives a little later too.
  int status = 0;
  waitpid(pid, &status, 0);
  // Stops after five empty reads in a row, about 50 ms of silence; anything that arrives starts
  // the count again.
  for (int quiet = 0; quiet < 5;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      shown.append(buffer, static_cast<std::size_t>(n));
      quiet = 0;
    } else {
      ++quiet;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  close(terminal);
  return shown;
}

TEST_F(CliFeatures, TheProgressLineIsClearedBeforeEachResultAndRedrawnAfterIt) {
  std::vector<std::string> files;
  for (int bpm : {100, 120, 140}) files.push_back(beatWav(std::string("p").append(std::to_string(bpm)).append(".wav"), bpm));
  files.push_back(path("missing.wav"));
  // One job keeps the files going one after another.
  std::vector<std::string> args = {"-j", "1"};
  args.insert(args.end(), files.begin(), files.end());
  const std::string shown = onTerminal(args);
  // A carriage return goes to the start of the line, and ESC [K erases from there to its end.
  const std::string clear = "\r\033[K";
  EXPECT_NE(shown.find("analysed 0 of 4 files"), std::string::npos) << shown;
  // The missing file counts as done too, so the line reaches 4 although only three files give a
  // tempo.
  EXPECT_NE(shown.find("analysed 4 of 4 files"), std::string::npos) << shown;
  for (const std::string& file : files) {
    const std::size_t at = shown.find(file + ": ");
    ASSERT_NE(at, std::string::npos) << file << " in " << shown;
    // Each result starts on a cleared line (the message of the missing file after the prefix)...
    const std::size_t lineStart = shown.rfind(clear, at);
    ASSERT_NE(lineStart, std::string::npos);
    // The search above found the last clearing before the name, so this is whatever was printed
    // between the two.
    const std::string between = shown.substr(lineStart + clear.size(), at - lineStart - clear.size());
    EXPECT_TRUE(between.empty() || between == "orlenna-bpm: ") << "'" << between << "' before " << file;
    // ...and the progress line comes back after it.
    const std::size_t end = shown.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    // The terminal turns each line feed into "\r\n", hence the 2. The 8 is the length of
    // "analysed": with the four characters of the clearing sequence, twelve are compared, and they
    // must follow the result directly.
    EXPECT_EQ(shown.compare(end + 2, clear.size() + 8, clear + "analysed"), 0) << shown.substr(end, 40);
  }
  // The last thing shown clears the line, so the prompt starts on a clean one.
  EXPECT_EQ(shown.substr(shown.size() - clear.size()), clear);
}

}  // namespace
