#include "tag_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "orlenna/container.h"
#include "tag_writer_cleanup.h"
#include "tag_writer_copy.h"

namespace orlenna::cli {

namespace {

constexpr const char* NOT_WRITTEN = "Tag not written: ";

TagOutcome refused(const std::string& why) { return {"", NOT_WRITTEN + why}; }
TagOutcome refusedBy(int error) { return refused(std::strerror(error)); }

// Closes a descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The analysed file opened again, for writing, through its own descriptor: the right to write is
// the file's own, whatever became of its name. Without /proc, by its name.
int openForWriting(const UserFile& file, const std::string& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd());
  const int fd = ::open(self.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0 || errno != ENOENT) return fd;
  return ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// Empty when the file open at `fd` holds `value` as its tempo and the audio analysed; else why not.
std::string verify(int fd, Container kind, const std::string& value, const AudioDigest& audio) {
  if (readTempoTag(fd, kind) != value) return "The new tag could not be read back";
  AudioDigest now;
  const DecodeStatus status = digestAudio({"", fd}, now);
  if (!status.ok()) return "The tagged file could not be decoded: " + status.error;
  if (!(now == audio)) return "Writing the tag would change the audio";
  return {};
}

// The copy replaces the file: it already holds everything the file had, and its tag.
TagOutcome replaceFile(const UserFile& file, const std::string& target, TagCopy& copy, Container kind, double bpm,
                       const AudioDigest& audio) {
  const TagWrite written = writeTempoTag(copy.fd(), kind, bpm);
  if (written.failure != 0) return refusedBy(written.failure);
  if (!written.saved) return refused("The file's tags could not be read or saved");
  if (const int error = copy.sync()) return refusedBy(error);
  if (std::string why = verify(copy.fd(), kind, written.value, audio); !why.empty()) return refused(why);
  if (std::string why = file.changedAt(target); !why.empty()) return refused(why);
  if (const int error = copy.replace(std::filesystem::path(target).filename())) return refusedBy(error);
  return {written.report, ""};
}

// The file is tagged where it is, with the copy of it to put back when anything fails. Signals
// wait meanwhile, so that Ctrl+C never leaves it half written.
TagOutcome tagInPlace(const UserFile& file, const std::string& target, int writable, const struct stat& original,
                      TagCopy& copy, Container kind, double bpm, const AudioDigest& audio) {
  if (const int error = copy.sync()) return refusedBy(error);
  const cleanup::Deferred signalsWait;
  if (std::string why = file.changedAt(target); !why.empty()) return refused(why);
  const TagWrite written = writeTempoTag(writable, kind, bpm);
  std::string why;
  if (written.failure != 0) why = std::strerror(written.failure);
  else if (!written.saved) why = "The file's tags could not be read or saved";
  else if (::fsync(writable) != 0) why = std::strerror(errno);
  else why = verify(writable, kind, written.value, audio);
  if (why.empty()) return {written.report, ""};
  if (const int error = copy.restoreInto(writable, original))
    return refused(why + "; the file could not be put back as it was: " + std::strerror(error));
  return refused(why);
}

}  // namespace

TagOutcome writeTempoTag(const UserFile& file, const std::string& path, double bpm, const AudioDigest& audio) {
  if (path == "-") return {"", "Standard input has no tag to write"};
  // Beside the real file when the name is a link, so that the copy replaces the file, not the link.
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return refusedBy(errno);
  const std::string target = resolved;
  if (std::string why = file.changedAt(target); !why.empty()) return refused(why);
  const Container kind = sniffContainer(file.fd());
  if (!hasTempoTag(kind)) return refused("This format has no tempo tag orlenna-bpm writes");

  // Only a file the user may write itself, and the very file analysed.
  Descriptor writable{openForWriting(file, target)};
  if (writable.fd < 0) return refusedBy(errno);
  struct stat original {};
  if (::fstat(writable.fd, &original) != 0) return refusedBy(errno);
  if (static_cast<std::uint64_t>(original.st_ino) != file.identity().inode ||
      static_cast<std::uint64_t>(original.st_dev) != file.identity().device)
    return refused(file.changedAt(target));

  // The copy goes beside the file, where it can take the file's place; in a folder the user may
  // not write, it goes to the temporary folder, and the tag into the file itself.
  const std::string folderPath = std::filesystem::path(target).parent_path();
  Descriptor folder{::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd < 0) return refusedBy(errno);
  Descriptor elsewhere{-1};  // before the copy, which needs its folder open until it is gone
  auto copy = std::make_unique<TagCopy>(folder.fd);
  bool replacing = copy->fd() >= 0 && original.st_nlink == 1;
  if (copy->fd() < 0) {
    if (copy->error() != EACCES && copy->error() != EPERM && copy->error() != EROFS) return refusedBy(copy->error());
    const char* tmp = std::getenv("TMPDIR");
    elsewhere.fd = ::open(tmp && *tmp ? tmp : "/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (elsewhere.fd < 0) return refusedBy(errno);
    copy = std::make_unique<TagCopy>(elsewhere.fd);
    if (copy->fd() < 0) return refusedBy(copy->error());
  }
  if (const int error = copy->fill(file.fd(), file.size())) return refusedBy(error);
  if (replacing) replacing = copy->takeAttributes(writable.fd, original);
  if (replacing) return replaceFile(file, target, *copy, kind, bpm, audio);
  return tagInPlace(file, target, writable.fd, original, *copy, kind, bpm, audio);
}

TagOutcome writeTempoTag(const std::string& path, double bpm) {
  if (path == "-") return {"", "Standard input has no tag to write"};
  const UserFileOpening opened = openUserFile(path);
  if (!opened.file) return refused(opened.error);
  AudioDigest audio;
  const DecodeStatus status = digestAudio({path, opened.file->fd()}, audio);
  if (!status.ok()) return refused(status.error);
  return writeTempoTag(*opened.file, path, bpm, audio);
}

}  // namespace orlenna::cli
