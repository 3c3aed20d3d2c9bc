#include "tag_writer_copy.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "tag_writer_cleanup.h"

namespace orlenna::cli {

namespace {

constexpr std::size_t CHUNK = 1 << 16;

// A short hidden name of its own, whatever the file is called.
std::string temporaryName() {
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = ".orlenna-tag-";
  for (int i = 0; i < 8; ++i) name += LETTERS[random() % (sizeof LETTERS - 1)];
  return name;
}

// Up to `size` bytes, fewer when the file ends first.
int copyBytes(int from, int to, std::uint64_t size) {
  std::vector<char> buffer(CHUNK);
  for (off_t at = 0; static_cast<std::uint64_t>(at) < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - static_cast<std::uint64_t>(at)));
    const ssize_t got = ::pread(from, buffer.data(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put), at + put);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : EIO;
      put += n;
    }
    at += got;
  }
  return 0;
}

bool copyExtendedAttributes(int from, int to) {
  const ssize_t listed = ::flistxattr(from, nullptr, 0);
  if (listed < 0) return errno == ENOTSUP;  // a file system without them: nothing to keep
  std::vector<char> names(static_cast<std::size_t>(listed) + 1);
  const ssize_t size = ::flistxattr(from, names.data(), names.size());
  if (size < 0) return false;
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) return false;
    std::vector<char> value(static_cast<std::size_t>(length) + 1);
    const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
    if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
  }
  return true;
}

}  // namespace

TagCopy::TagCopy(int folder) : folder_(folder) {
  cleanup::install();
  fd_ = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    error_ = errno;
    return;
  }
  // No unnamed files here: a named one, in the table a signal empties before it is even made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporaryName();
    ticket_ = cleanup::remember(folder, name.c_str());
    fd_ = ::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      name_ = std::move(name);
      return;
    }
    error_ = errno;
    cleanup::forget(ticket_);
    ticket_ = -1;
    if (error_ != EEXIST) return;
  }
}

TagCopy::~TagCopy() {
  if (fd_ >= 0) ::close(fd_);
  if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  cleanup::forget(ticket_);
}

int TagCopy::fill(int from, std::uint64_t size) { return copyBytes(from, fd_, size); }

bool TagCopy::takeAttributes(int from, const struct stat& original) {
  // The owner first: a change of owner clears the set-ID bits, which the mode then sets again.
  if (::fchown(fd_, original.st_uid, original.st_gid) != 0) return false;
  if (::fchmod(fd_, original.st_mode & 07777) != 0) return false;
  if (!copyExtendedAttributes(from, fd_)) return false;
  // The system may drop a bit without a word (set-group-ID for a group the user is not in).
  struct stat now {};
  return ::fstat(fd_, &now) == 0 && (now.st_mode & 07777) == (original.st_mode & 07777) &&
         now.st_uid == original.st_uid && now.st_gid == original.st_gid;
}

int TagCopy::sync() { return ::fsync(fd_) == 0 ? 0 : errno; }

int TagCopy::replace(const std::string& name) {
  for (int attempt = 0; name_.empty() && attempt < 100; ++attempt) {
    std::string linked = temporaryName();
    ticket_ = cleanup::remember(folder_, linked.c_str());
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    int done = ::linkat(AT_FDCWD, self.c_str(), folder_, linked.c_str(), AT_SYMLINK_FOLLOW);
    if (done != 0 && errno == ENOENT) done = ::linkat(fd_, "", folder_, linked.c_str(), AT_EMPTY_PATH);
    if (done == 0) {
      name_ = std::move(linked);
      break;
    }
    const int error = errno;
    cleanup::forget(ticket_);
    ticket_ = -1;
    if (error != EEXIST) return error;
  }
  if (name_.empty()) return EEXIST;
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return errno;
  if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return errno;
  cleanup::forget(ticket_);
  ticket_ = -1;
  name_.clear();
  ::fsync(folder_);  // the rename is done; this only hastens it to the disk
  return 0;
}

int TagCopy::restoreInto(int to, const struct stat& original) {
  if (const int error = copyBytes(fd_, to, static_cast<std::uint64_t>(original.st_size))) return error;
  if (::ftruncate(to, original.st_size) != 0 || ::fsync(to) != 0) return errno;
  const struct timespec times[2] = {original.st_atim, original.st_mtim};
  ::futimens(to, times);
  return 0;
}

}  // namespace orlenna::cli
