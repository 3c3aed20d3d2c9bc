// The tag writer on every format it knows, and the escaping of names, on their own.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <taglib/aifffile.h>
#include <taglib/id3v2tag.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "name_escape.h"
#include "signals.h"
#include "tag_writer.h"

namespace {

namespace fs = std::filesystem;
using orlenna::cli::escapeName;
using orlenna::cli::writeTempoTag;

// Reads in binary through the stream buffer, so two results can be compared byte for byte. A file
// that cannot be opened gives an empty string rather than an error.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a new temporary folder and removes it with its contents afterwards, so a test
// may count the folder's entries to find leftovers.
class TagWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orlenna-tags-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes three seconds of mono rhythm. The container comes from `format` alone, whatever the
  // name's extension says. A failed open is reported, but the path is still returned.
  std::string audio(const std::string& name, int format, int rate = 44100) {
    const std::vector<float> mono = orlenna::testsignals::kickHat(120, 3, rate);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    const std::string file = (dir_ / name).string();
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << name << ": " << sf_strerror(nullptr);
    if (f) {
      sf_writef_float(f, mono.data(), static_cast<sf_count_t>(mono.size()));
      // Closing completes the file, which must happen before a test tags it or reads it back.
      sf_close(f);
    }
    return file;
  }

  // Every sample libsndfile decodes from the file.
  static std::vector<float> samples(const std::string& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << file;
    std::vector<float> out(static_cast<std::size_t>(info.frames * info.channels));
    if (f) {
      sf_readf_float(f, out.data(), info.frames);
      sf_close(f);
    }
    return out;
  }

  fs::path dir_;
};

std::string tbpm(TagLib::ID3v2::Tag* tag) {
  // The list has to be checked first, since front() needs an element. A null tag and a tag without
  // the frame both read as "".
  if (!tag || tag->frameListMap()["TBPM"].isEmpty()) return "";
  return tag->frameListMap()["TBPM"].front()->toString().to8Bit();
}

std::string vorbisBpm(TagLib::Ogg::XiphComment* comment) {
  if (!comment || comment->fieldListMap()["BPM"].isEmpty()) return "";
  return comment->fieldListMap()["BPM"].front().to8Bit();
}

TEST_F(TagWriter, EachFormatGetsItsOwnTempoTagAndKeepsItsAudio) {
  // Named .bin on purpose: the format is told by the content.
  const std::string wav = audio("wav.bin", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::string aiff = audio("aiff.bin", SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
  const std::string ogg = audio("vorbis.bin", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  // Opus does not take 44100 Hz, the default rate here, hence 48000.
  const std::string opus = audio("opus.bin", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000);
  const std::vector<std::string> files = {wav, aiff, ogg, opus};
  std::vector<std::vector<float>> before;
  // Decoded before any tag is written. The later comparison is exact, so even the lossy formats
  // must decode to identical floats.
  for (const std::string& f : files) before.push_back(samples(f));
  // 127.456 tells the two notations apart: ID3v2 tags hold the whole number 127, Vorbis comments
  // the two decimals of 127.46.
  for (const std::string& f : files) EXPECT_EQ(writeTempoTag(f, 127.456).error, "") << f;

  {
    TagLib::RIFF::WAV::File f(wav.c_str());
    EXPECT_EQ(tbpm(f.ID3v2Tag()), "127");
  }
  {
    TagLib::RIFF::AIFF::File f(aiff.c_str());
    EXPECT_EQ(tbpm(f.tag()), "127");
  }
  {
    TagLib::Ogg::Vorbis::File f(ogg.c_str());
    EXPECT_EQ(vorbisBpm(f.tag()), "127.46");
  }
  {
    TagLib::Ogg::Opus::File f(opus.c_str());
    EXPECT_EQ(vorbisBpm(f.tag()), "127.46");
  }
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(samples(files[i]), before[i]) << files[i];

  // A second write replaces the tempo rather than adding another.
  EXPECT_EQ(writeTempoTag(wav, 90).error, "");
  TagLib::RIFF::WAV::File again(wav.c_str());
  // The count is needed because tbpm() reads just the first frame and would miss a second one.
  EXPECT_EQ(again.ID3v2Tag()->frameListMap()["TBPM"].size(), 1u);
  EXPECT_EQ(tbpm(again.ID3v2Tag()), "90");
}

TEST_F(TagWriter, WhatItCannotTagIsLeftAsItWas) {
  const fs::path text = dir_ / "notes.mp3";
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // bytesOf() reads it.
  std::ofstream(text) << "120 BPM, four on the floor\n";
  const std::string bytes = bytesOf(text);
  const std::string why = writeTempoTag(text.string(), 120).error;
  EXPECT_NE(why, "");
  EXPECT_EQ(bytesOf(text), bytes);
  // The failed write must not create missing.wav either; the count of entries below would then be
  // two.
  EXPECT_NE(writeTempoTag((dir_ / "missing.wav").string(), 120).error, "");
  // Only the file itself is there: no copy left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(TagWriter, ALinkedFileIsTaggedAndTheLinkStays) {
  const std::string wav = audio("real.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const fs::path link = dir_ / "link.wav";
  fs::create_symlink(wav, link);
  // Set before tagging, so that a file rewritten with other permissions would show in the last
  // check.
  fs::permissions(wav, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(writeTempoTag(link.string(), 128).error, "");
  // is_symlink looks at the link itself, so a regular file put in its place would fail here.
  EXPECT_TRUE(fs::is_symlink(link));
  TagLib::RIFF::WAV::File f(wav.c_str());
  EXPECT_EQ(tbpm(f.ID3v2Tag()), "128");
  EXPECT_EQ(fs::status(wav).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(TempoRounding, AsEachTagHoldsIt) {
  // Edge cases: 99.999 rounds to 100 with no trailing ".00", and 0.2 becomes "1" as a whole
  // number, not "0".
  const struct {
    double bpm;
    const char* whole;
    const char* decimal;
  } cases[] = {{128.0, "128", "128"}, {127.5, "128", "127.5"}, {127.456, "127", "127.46"},
               {99.999, "100", "100"}, {174.04, "174", "174.04"}, {0.2, "1", "0.2"}};
  for (const auto& c : cases) {
    EXPECT_EQ(orlenna::cli::wholeBpm(c.bpm), c.whole) << c.bpm;
    EXPECT_EQ(orlenna::cli::decimalBpm(c.bpm), c.decimal) << c.bpm;
  }
}

TEST(NameEscape, KeepsOneLineAndCanBeUndone) {
  const struct {
    // Doubling the backslash keeps the escaping reversible: a typed backslash and n cannot be
    // mistaken for a newline. Bytes that are not valid UTF-8 are escaped one by one, such as a
    // sequence cut short or an overlong form. The name with a NUL needs its length of 8 given, or
    // it would end at "nul".
    std::string name, shown;
  } cases[] = {
      {"plain.wav", "plain.wav"},
      {"a\tb\nc\rd.wav", "a\\tb\\nc\\rd.wav"},
      {"back\\slash", "back\\\\slash"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe2\x99\xaa", "caf\xc3\xa9 \xe2\x99\xaa"},  // UTF-8 stays readable
      {"csi \xc2\x9b" "2J", "csi \\xc2\\x9b2J"},                 // a C1 control does not
      {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},
      {"cut \xe2\x99", "cut \\xe2\\x99"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeName(c.name), c.shown) << c.shown;
  EXPECT_TRUE(orlenna::cli::isValidUtf8("caf\xc3\xa9"));
  EXPECT_FALSE(orlenna::cli::isValidUtf8("caf\xe9"));
  // Three bytes fill four characters exactly: e9 74 e9 splits into 58, 23, 19 and 41, which is
  // "6XTp". Two bytes leave one "=" of padding.
  EXPECT_EQ(orlenna::cli::base64("\xe9t\xe9"), "6XTp");
  EXPECT_EQ(orlenna::cli::base64("ab"), "YWI=");
}

}  // namespace
