// orlenna-bpm --write-tag where files are lost: a disk too full for the tag, a file written to or
// replaced while it is analysed, a file the user may not write, a file's owner, mode, extended
// attributes and hard links, an ID3v2.3 tag, a long name, and the program killed while it copies.
// Whatever happens, a file is left exactly as it was or holds its tag and the very same audio.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "cli_harness.h"
#include "orlenna/container.h"
#include "orlenna/decode.h"
#include "signals.h"
#include "tag_writer_formats.h"

namespace {

namespace fs = std::filesystem;
using orlenna::testcli::CliRun;
using orlenna::testcli::Started;
using orlenna::testcli::slurp;
using orlenna::testsignals::kickHat;

orlenna::AudioDigest audioOf(const std::string& file) {
  orlenna::AudioDigest digest;
  const orlenna::DecodeStatus status = orlenna::digestAudio({file, -1}, digest);
  EXPECT_TRUE(status.ok()) << file << ": " << status.error;
  return digest;
}

// The tempo in the file's tag, as written there; empty when there is none.
std::string tempoTag(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const std::string value = orlenna::cli::readTempoTag(fd, orlenna::sniffContainer(fd));
  ::close(fd);
  return value;
}

// Compared without printing them: the files are megabytes long.
::testing::AssertionResult holds(const std::string& file, const std::string& bytes) {
  const std::string now = slurp(file);
  if (now == bytes) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << file << " changed: " << now.size() << " bytes where there were " << bytes.size();
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A tmpfs of `bytes` mounted at `where` for as long as it lives: a small disk that can be filled.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, std::uint64_t bytes) : where_(where) {
    fs::create_directories(where);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("orlenna-test", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string why_;
};

class TagSafety : public orlenna::testcli::CliHarness {
 protected:
  static std::string beat(const std::string& name, int format, double seconds = 6, int rate = 44100) {
    return writeAudio(name, format, kickHat(120, seconds, rate), rate);
  }

  // Waits until the run has `part` open (the file it analyses), at most ten seconds.
  static bool waitUntilOpen(const Started& run, const std::string& part) {
    for (int i = 0; i < 10000; ++i) {
      if (holdsOpen(run, part)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

TEST_F(TagSafety, AFullDiskNeverCostsAFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs these tests as root)";
  const std::string wav = beat("disk-source.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4);
  const struct {
    const char* name;
    std::string file;
  } formats[] = {
      {"x.mp3", beat("disk.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 4)},
      {"x.wav", wav},
      {"x.aiff", beat("disk.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 4)},
      {"x.flac", beat("disk.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4)},
      {"x.ogg", beat("disk.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 4)},
      {"x.opus", beat("disk.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 4, 48000)},
      {"aac.m4a", encodeM4a(wav, path("disk-aac.m4a"))},  // its index at the end
      {"alac.m4a", encodeM4a(wav, path("disk-alac.m4a"), "avenc_alac", true)},  // its index first
  };
  const fs::path where = path("small-disk");
  for (const auto& f : formats) {
    ASSERT_FALSE(f.file.empty()) << f.name << ": no encoder (gstreamer1.0-libav, gstreamer1.0-tools)";
    const std::string original = slurp(f.file);
    const orlenna::AudioDigest audio = audioOf(f.file);
    const std::uint64_t pages = (original.size() + 4095) / 4096;
    int tagged = 0, refused = 0;
    // Room for the file and its copy, give or take a few pages: the copy does not fit, or its tag
    // does not, or both do.
    for (const int extra : {-1, 0, 1, 2, 3, 64}) {
      const SmallDisk disk(where, (2 * pages + extra) * 4096);
      if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.why() << ")";
      const std::string target = (where / f.name).string();
      std::error_code noRoom;
      if (!fs::copy_file(f.file, target, noRoom) || slurp(target) != original) continue;
      const CliRun r = run({"--write-tag", "--force", target});
      const std::string level = std::string(f.name) + " with " + std::to_string(extra) + " pages to spare";
      if (r.status == 0) {
        ++tagged;
        EXPECT_EQ(audioOf(target), audio) << level;
        EXPECT_EQ(tempoTag(target), "120") << level;
      } else {
        ++refused;
        EXPECT_EQ(r.status, 1) << level;
        EXPECT_TRUE(holds(target, original)) << level << ": " << r.err;
        EXPECT_NE(r.err.find(target + ": Tag not written: No space left on device"), std::string::npos) << level << ": " << r.err;
      }
      EXPECT_EQ(namesIn(where), std::vector<std::string>{f.name}) << level;
    }
    EXPECT_GT(tagged, 0) << f.name;
    EXPECT_GT(refused, 0) << f.name;
  }
}

// A file with a second name is tagged where it is, over a copy kept to put it back: with no room
// for the tag, it is put back as it was, times included.
TEST_F(TagSafety, AFullDiskDuringAWriteInPlacePutsTheFileBack) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs these tests as root)";
  const std::string wav = beat("in-place-source.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4);
  const struct {
    const char* name;
    std::string file;
  } formats[] = {
      {"x.mp3", beat("in-place.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 4)},
      {"x.flac", beat("in-place.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4)},
      {"x.m4a", encodeM4a(wav, path("in-place.m4a"))},
  };
  const fs::path where = path("small-disk");
  int putBack = 0;
  for (const auto& f : formats) {
    ASSERT_FALSE(f.file.empty()) << f.name << ": no encoder (gstreamer1.0-libav, gstreamer1.0-tools)";
    const std::string original = slurp(f.file);
    const orlenna::AudioDigest audio = audioOf(f.file);
    const std::uint64_t pages = (original.size() + 4095) / 4096;
    for (const int extra : {0, 1, 2}) {
      const SmallDisk disk(where, (2 * pages + extra) * 4096);
      if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.why() << ")";
      const std::string target = (where / f.name).string();
      std::error_code noRoom;
      if (!fs::copy_file(f.file, target, noRoom) || slurp(target) != original) continue;
      fs::create_hard_link(target, where / "second-name");
      struct stat before {}, after {};
      ::stat(target.c_str(), &before);
      const CliRun r = run({"--write-tag", "--force", target});
      ::stat(target.c_str(), &after);
      const std::string level = std::string(f.name) + " with " + std::to_string(extra) + " pages to spare";
      EXPECT_EQ(after.st_ino, before.st_ino) << level;
      EXPECT_EQ(after.st_nlink, 2u) << level;
      if (r.status == 0) {
        EXPECT_EQ(audioOf(target), audio) << level;
        EXPECT_EQ(tempoTag(target), "120") << level;
      } else {
        ++putBack;
        EXPECT_TRUE(holds(target, original)) << level << ": " << r.err;
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << level;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << level;
        EXPECT_NE(r.err.find(target + ": Tag not written: No space left on device"), std::string::npos) << level << ": " << r.err;
      }
    }
  }
  EXPECT_GT(putBack, 0) << "no level left too little room for the tag";
}

TEST_F(TagSafety, AFileWrittenToDuringTheAnalysisKeepsEveryByte) {
  const std::string file = beat("growing.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 60);
  std::string expected = slurp(file);
  const Started analysis = start({"--write-tag", "--force", file});
  ASSERT_TRUE(waitUntilOpen(analysis, "growing.wav"));
  // Another program goes on writing while the tempo is found, until orlenna-bpm lets go of the file.
  for (int chunk = 0; holdsOpen(analysis, "growing.wav") && chunk < 2000; ++chunk) {
    const std::string more(50000, static_cast<char>('a' + chunk % 26));
    std::ofstream(file, std::ios::app | std::ios::binary) << more;
    expected += more;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const CliRun r = finish(analysis);
  EXPECT_NE(r.err.find(file + ": Tag not written: The file changed after it was given"), std::string::npos) << r.err;
  EXPECT_TRUE(holds(file, expected));
}

TEST_F(TagSafety, AFileReplacedDuringTheAnalysisIsNotTaggedWithItsTempo) {
  const std::string file = beat("replaced.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 60);
  const std::string other = writeAudio("other-song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kickHat(90, 10, 44100), 44100);
  const std::string otherBytes = slurp(other);
  const Started analysis = start({"--write-tag", "--force", file});
  ASSERT_TRUE(waitUntilOpen(analysis, "replaced.wav"));
  fs::rename(other, file);
  const CliRun r = finish(analysis);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(file + ": Tag not written: Another file took its name"), std::string::npos) << r.err;
  EXPECT_TRUE(holds(file, otherBytes));
}

// As an ordinary user: a folder anyone may write, and files of root's in it.
TEST_F(TagSafety, OnlyAFileTheUserMayWriteIsTagged) {
  if (geteuid() != 0) GTEST_SKIP() << "handing files to another user needs root (CI runs these tests as root)";
  const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  if (run({"--version"}, {.before = asNobody}).status != 0)
    GTEST_SKIP() << "the user nobody cannot run " << ORLENNA_BPM << " (a folder on its way is closed to others)";
  const fs::path shared = path("shared");
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  const auto place = [&](const std::string& name, fs::perms mode, uid_t owner) {
    const std::string file = (shared / name).string();
    fs::copy_file(beat("for-" + name, SF_FORMAT_WAV | SF_FORMAT_PCM_16), file);
    fs::permissions(file, mode);
    EXPECT_EQ(::chown(file.c_str(), owner, 0), 0);
    return file;
  };
  const struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  const std::string roots = place("roots.wav", readable, 0);
  const std::string own = place("own.wav", readable, nobody->pw_uid);
  const std::string everyones = place("everyones.wav", readable | fs::perms::group_write | fs::perms::others_write, 0);
  const std::string rootsBytes = slurp(roots);
  // A file of one's own in a folder one may not write: its copy goes to the temporary folder.
  const fs::path closed = path("closed");
  fs::create_directory(closed);
  const std::string inClosed = (closed / "mine.wav").string();
  fs::copy_file(beat("for-mine.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16), inClosed);
  ASSERT_EQ(::chown(inClosed.c_str(), nobody->pw_uid, 0), 0);

  const CliRun r = run({"--write-tag", "--force", roots, own, everyones, inClosed}, {.before = asNobody});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orlenna-bpm: " + roots + ": Tag not written: Permission denied\n");
  EXPECT_TRUE(holds(roots, rootsBytes));
  EXPECT_EQ(tempoTag(own), "120");
  EXPECT_EQ(tempoTag(everyones), "120");
  // Tagged where it is, since nobody may not give a new file to root: still root's, as writable.
  struct stat st {};
  ASSERT_EQ(::stat(everyones.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(namesIn(shared), (std::vector<std::string>{"everyones.wav", "own.wav", "roots.wav"}));
  EXPECT_EQ(tempoTag(inClosed), "120");
  EXPECT_EQ(namesIn(closed), std::vector<std::string>{"mine.wav"});
}

TEST_F(TagSafety, OwnerModeAttributesAndHardLinksAreKept) {
  const std::string file = beat("kept.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  ASSERT_EQ(::chmod(file.c_str(), 02640), 0);
  const bool attributes = ::setxattr(file.c_str(), "user.orlenna.note", "kept", 4, 0) == 0;
  const std::string linked = beat("linked.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  const std::string other = path("other-name.mp3");
  fs::create_hard_link(linked, other);
  struct stat before {}, linkedBefore {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_EQ(::stat(linked.c_str(), &linkedBefore), 0);
  const orlenna::AudioDigest audio = audioOf(linked);

  const CliRun r = run({"--write-tag", "--force", file, linked});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat after {}, linkedAfter {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 02640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (attributes) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.orlenna.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
  EXPECT_EQ(tempoTag(file), "120");
  // Both names still lead to one file, which holds the tag.
  ASSERT_EQ(::stat(linked.c_str(), &linkedAfter), 0);
  EXPECT_EQ(linkedAfter.st_ino, linkedBefore.st_ino);
  EXPECT_EQ(linkedAfter.st_nlink, 2u);
  EXPECT_EQ(tempoTag(other), "120");
  EXPECT_EQ(audioOf(other), audio);
}

// An ID3v2.3 tag of a title, a size (TSIZ) and a volume adjustment (RVAD), frames v2.4 no longer has.
std::string id3v23Tag() {
  const auto frame = [](const std::string& id, const std::string& body) {
    const auto size = static_cast<std::uint32_t>(body.size());
    return id + std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} + std::string(2, '\0') + body;
  };
  const std::string frames = frame("TIT2", std::string(1, '\0') + "Old song") + frame("TSIZ", std::string(1, '\0') + "123456") +
                             frame("RVAD", std::string("\x03\x10\x01\x00\x01\x00", 6));
  const std::size_t size = frames.size() + 64;  // and some padding
  const std::string header = std::string("ID3\x03\0\0", 6) +
                             std::string{char(size >> 21 & 0x7f), char(size >> 14 & 0x7f), char(size >> 7 & 0x7f), char(size & 0x7f)};
  return header + frames + std::string(64, '\0');
}

// The same tag as a WAV file's "id3 " chunk, after its audio.
std::string wavWithTag(const std::string& wav, const std::string& tag) {
  std::string chunk = "id3 ";
  for (int i = 0; i < 4; ++i) chunk += char(tag.size() >> (8 * i));
  chunk += tag;
  if (tag.size() % 2) chunk += '\0';
  std::string out = wav + chunk;
  const auto riff = static_cast<std::uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = char(riff >> (8 * i));
  return out;
}

TEST_F(TagSafety, AnId3v23TagStaysVersion23WithItsFrames) {
  const std::string mp3 = writeBytes("old-tag.mp3", id3v23Tag() + slurp(beat("old-tag-source.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)));
  const std::string wav = writeBytes("old-tag.wav", wavWithTag(slurp(beat("old-tag-source.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16)), id3v23Tag()));
  // FLAC keeps its tempo in its Vorbis comment; an ID3v2 tag in front of it is left as it was.
  const std::string flac = writeBytes("old-tag.flac", id3v23Tag() + slurp(beat("old-tag-source.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16)));
  for (const std::string& file : {mp3, wav, flac}) {
    const orlenna::AudioDigest audio = audioOf(file);
    const CliRun r = run({"--write-tag", "--force", file});
    ASSERT_EQ(r.status, 0) << r.err;
    if (file == flac) {
      EXPECT_NE(r.out.find(", tagged Vorbis comment BPM=120"), std::string::npos) << r.out;
      EXPECT_EQ(slurp(file).substr(0, id3v23Tag().size()), id3v23Tag());
      EXPECT_EQ(tempoTag(file), "120");
      EXPECT_EQ(audioOf(file), audio);
      continue;
    }
    EXPECT_NE(r.out.find(", tagged ID3v2.3 TBPM=120"), std::string::npos) << r.out;
    const std::string bytes = slurp(file);
    const std::size_t at = bytes.find("ID3\x03");
    ASSERT_NE(at, std::string::npos) << file << ": the tag is no longer version 2.3";
    const std::size_t size = (bytes[at + 6] & 0x7f) << 21 | (bytes[at + 7] & 0x7f) << 14 | (bytes[at + 8] & 0x7f) << 7 |
                             (bytes[at + 9] & 0x7f);
    const std::string tag = bytes.substr(at, 10 + size);
    for (const char* kept : {"TIT2", "Old song", "TSIZ", "123456", "RVAD", "TBPM"})
      EXPECT_NE(tag.find(kept), std::string::npos) << file << ": " << kept;
    EXPECT_EQ(audioOf(file), audio) << file;
  }
}

TEST_F(TagSafety, AnyLegalNameIsTagged) {
  const std::string name = std::string(246, 'n') + ".wav";  // 250 bytes, near the limit of 255
  const std::string file = path(name);
  fs::copy_file(beat("long-name-source.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16), file);
  const CliRun r = run({"--write-tag", "--force", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tempoTag(file), "120");
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".orlenna-tag-"), std::string::npos) << entry.path();
}

TEST_F(TagSafety, KilledWhileCopyingLeavesTheFileAndNothingElse) {
  // Eight channels of floats: a large file that is quick to analyse and slow enough to copy.
  const fs::path folder = path("killed");
  fs::create_directory(folder);
  std::vector<float> frames;
  for (const float v : kickHat(120, 40, 48000))
    for (int c = 0; c < 8; ++c) frames.push_back(v);
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 8;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  const std::string file = (folder / "large.wav").string();
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / 8));
  sf_close(f);
  frames = {};
  const std::string original = slurp(file);

  const Started tagging = start({"--write-tag", "--force", file});
  // The copy has no name; /proc shows it as "#<inode> (deleted)" in the file's folder.
  bool copying = false;
  for (int i = 0; i < 200000 && !copying; ++i) {
    copying = holdsOpen(tagging, folder.string() + "/#");
    if (!copying) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(tagging.pid, SIGTERM);
  int signal = 0;
  finish(tagging, &signal);
  ASSERT_TRUE(copying) << "the copy was never seen";
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"large.wav"});
  EXPECT_TRUE(holds(file, original));
}

}  // namespace
