#include "tag_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace orlenna::cli {

namespace {

// Whole BPM, within what a 16-bit tempo atom holds.
int roundedBpm(double bpm) { return static_cast<int>(std::clamp<long>(std::lround(bpm), 1, 65535)); }

enum class Kind { Unknown, Mp3, Wav, Aiff, Flac, OggVorbis, OggOpus, OggFlac, Mp4 };

// The container, from the first bytes of the file.
Kind sniff(int fd) {
  unsigned char head[64] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  if (got < 12) return Kind::Unknown;
  const auto at = [&](std::size_t offset, std::string_view magic) {
    return offset + magic.size() <= static_cast<std::size_t>(got) &&
           std::memcmp(head + offset, magic.data(), magic.size()) == 0;
  };
  if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) return Kind::Wav;
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return Kind::Aiff;
  if (at(0, "fLaC")) return Kind::Flac;
  if (at(4, "ftyp")) return Kind::Mp4;
  if (at(0, "OggS")) {
    // The first page's one packet says what the stream holds; it starts after the segment table.
    const std::size_t body = 27 + head[26];
    if (at(body, "\x01vorbis")) return Kind::OggVorbis;
    if (at(body, "OpusHead")) return Kind::OggOpus;
    if (at(body, "\x7f" "FLAC")) return Kind::OggFlac;
    return Kind::Unknown;
  }
  if (at(0, "ID3")) {
    // An ID3v2 tag first: MP3 usually, sometimes FLAC behind it.
    const std::size_t size = (head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f);
    unsigned char after[4] = {};
    const off_t next = static_cast<off_t>(10 + size + ((head[5] & 0x10) ? 10 : 0));
    if (::pread(fd, after, 4, next) == 4 && std::memcmp(after, "fLaC", 4) == 0) return Kind::Flac;
    return Kind::Mp3;
  }
  if (head[0] == 0xff && (head[1] & 0xe0) == 0xe0 && ((head[1] >> 1) & 3) != 0) return Kind::Mp3;
  return Kind::Unknown;
}

void setTbpm(TagLib::ID3v2::Tag* tag, const std::string& value) {
  tag->removeFrames("TBPM");
  auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TBPM", TagLib::String::Latin1);
  frame->setText(value);
  tag->addFrame(frame);
}

void setVorbisBpm(TagLib::Ogg::XiphComment* comment, const std::string& value) {
  comment->addField("BPM", value, true);
}

// The Ogg streams all carry their comments the same way.
template <class OggFile>
bool tagOgg(const char* path, double bpm) {
  OggFile f(path, false);
  if (!f.isValid()) return false;
  setVorbisBpm(f.tag(), decimalBpm(bpm));
  return f.save();
}

// Writes the tag into the file at `path` (the copy), which is known to be of `kind`.
bool tagFile(const char* path, Kind kind, double bpm) {
  switch (kind) {
    case Kind::Mp3: {
      TagLib::MPEG::File f(path, false);
      if (!f.isValid()) return false;
      setTbpm(f.ID3v2Tag(true), wholeBpm(bpm));
      return f.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone, TagLib::ID3v2::v4,
                    TagLib::File::DoNotDuplicate);
    }
    case Kind::Wav: {
      TagLib::RIFF::WAV::File f(path, false);
      if (!f.isValid()) return false;
      setTbpm(f.ID3v2Tag(), wholeBpm(bpm));
      return f.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, TagLib::ID3v2::v4);
    }
    case Kind::Aiff: {
      TagLib::RIFF::AIFF::File f(path, false);
      if (!f.isValid()) return false;
      setTbpm(f.tag(), wholeBpm(bpm));
      return f.save();
    }
    case Kind::Flac: {
      TagLib::FLAC::File f(path, false);
      if (!f.isValid()) return false;
      setVorbisBpm(f.xiphComment(true), decimalBpm(bpm));
      return f.save();
    }
    case Kind::OggVorbis: return tagOgg<TagLib::Ogg::Vorbis::File>(path, bpm);
    case Kind::OggOpus: return tagOgg<TagLib::Ogg::Opus::File>(path, bpm);
    case Kind::OggFlac: return tagOgg<TagLib::Ogg::FLAC::File>(path, bpm);
    case Kind::Mp4: {
      TagLib::MP4::File f(path, false);
      if (!f.isValid()) return false;
      f.tag()->setItem("tmpo", TagLib::MP4::Item(roundedBpm(bpm)));
      return f.save();
    }
    case Kind::Unknown:
      break;
  }
  return false;
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool copyAll(int from, int to) {
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(to, buffer + put, static_cast<std::size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      put += n;
    }
    at += got;
  }
}

// A temporary file beside `target`, removed unless it was renamed over it.
class SideCopy {
 public:
  explicit SideCopy(const std::filesystem::path& target) {
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".tempo-XXXXXX";
    path_ = (target.parent_path() / hidden).string();
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
  }
  ~SideCopy() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace

std::string wholeBpm(double bpm) { return std::to_string(roundedBpm(bpm)); }

std::string decimalBpm(double bpm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", bpm);
  std::string value = text;
  value.erase(value.find_last_not_of('0') + 1);
  if (value.back() == '.') value.pop_back();
  return value;
}

std::string writeTempoTag(const std::string& path, double bpm) {
  if (path == "-") return "Standard input has no tag to write";
  // Beside the real file when the name is a link, so that the rename replaces the file, not the link.
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return systemError("Cannot write the tag");
  const int original = ::open(resolved, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (original < 0) return systemError("Cannot write the tag");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeOriginal{original};
  struct stat before {};
  if (::fstat(original, &before) != 0 || !S_ISREG(before.st_mode)) return "Cannot write the tag: not a regular file";
  const Kind kind = sniff(original);
  if (kind == Kind::Unknown) return "Cannot write the tag: this format has no tempo tag orlenna-bpm writes";

  SideCopy copy{std::filesystem::path(resolved)};
  if (copy.fd() < 0) return systemError("Cannot write the tag");
  if (!copyAll(original, copy.fd())) return systemError("Cannot write the tag");
  ::fchmod(copy.fd(), before.st_mode & 07777);
  if (::fchown(copy.fd(), before.st_uid, before.st_gid) != 0) {
    // Someone else's file in a folder we may write: it becomes ours, which is what any editor does.
  }
  if (!tagFile(copy.path().c_str(), kind, bpm)) return "Cannot write the tag: the file's tags could not be read or saved";
  if (::fsync(copy.fd()) != 0) return systemError("Cannot write the tag");

  // Changed under our feet while we worked: leave the other writer's version alone.
  struct stat now {};
  if (::stat(resolved, &now) != 0 || now.st_ino != before.st_ino || now.st_size != before.st_size ||
      now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
    return "Cannot write the tag: the file changed while it was being tagged";
  if (::rename(copy.path().c_str(), resolved) != 0) return systemError("Cannot write the tag");
  copy.keep();
  const int folder = ::open(std::filesystem::path(resolved).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return "";
}

}  // namespace orlenna::cli
