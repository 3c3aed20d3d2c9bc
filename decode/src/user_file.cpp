#include "orlenna/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "messages.h"

namespace orlenna {

namespace {

FileIdentity identityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), st.st_mtim};
}

bool sameTime(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The system's reason as a sentence: "No such file or directory".
std::string systemMessage(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

UserFileOpening refused(std::string why) {
  UserFileOpening out;
  out.error = std::move(why);
  return out;
}

// What a file that is not a regular one is, for the message.
UserFileOpening notRegular(const struct stat& st) {
  UserFileOpening out;
  out.folder = S_ISDIR(st.st_mode);
  std::string why = messages::NOT_REGULAR;
  if (out.folder) why = messages::FOLDER;
  else if (S_ISFIFO(st.st_mode)) why += " (a pipe)";
  else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) why += " (a device)";
  else if (S_ISSOCK(st.st_mode)) why += " (a socket)";
  out.error = std::move(why);
  return out;
}

// Takes `fd`, a descriptor of the regular file described by `st`.
UserFileOpening opened(int fd, const struct stat& st) {
  UserFileOpening out;
  out.file.emplace(fd, identityOf(st));
  return out;
}

UserFileOpening systemRefusal(const char* what, int error) {
  return refused(std::string(what) + ": " + std::strerror(error));
}

// Closes a descriptor on every way out that does not hand it on.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

// Standard input that is not a file: its bytes into an unnamed file in the temporary folder.
UserFileOpening copyStandardInput() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp ? tmp : "/tmp";
  Descriptor copy{::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)};
  if (copy.fd < 0) {
    // File systems without O_TMPFILE: a named file, unlinked at once.
    std::string name = folder + "/orlenna-bpm-stdin-XXXXXX";
    copy.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (copy.fd < 0) return systemRefusal(messages::STDIN_UNSTORED, errno);
    ::unlink(name.c_str());
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return systemRefusal(messages::STDIN_UNREADABLE, errno);
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(copy.fd, buffer + put, static_cast<std::size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return systemRefusal(messages::STDIN_UNSTORED, errno);
      put += n;
    }
  }
  struct stat st {};
  if (::fstat(copy.fd, &st) != 0) return systemRefusal(messages::STDIN_UNSTORED, errno);
  return opened(copy.release(), st);
}

}  // namespace

UserFile::UserFile(int fd, const FileIdentity& identity) : fd_(fd), identity_(identity) {}

UserFile::~UserFile() {
  if (fd_ >= 0) ::close(fd_);
}

UserFile::UserFile(UserFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_) {}

UserFile& UserFile::operator=(UserFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    identity_ = other.identity_;
  }
  return *this;
}

std::string UserFile::changed() const {
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return systemMessage(errno);
  // Deleted, or replaced under its name (by a link, a move or a copy): no name leads to it any more.
  if (now.st_nlink == 0) return messages::GONE;
  if (static_cast<std::uint64_t>(now.st_size) != identity_.size || !sameTime(now.st_mtim, identity_.modified))
    return messages::CHANGED;
  return {};
}

std::string UserFile::changedAt(const std::string& path) const {
  struct stat there {};
  if (::stat(path.c_str(), &there) != 0) return errno == ENOENT ? messages::GONE : systemMessage(errno);
  if (static_cast<std::uint64_t>(there.st_dev) != identity_.device ||
      static_cast<std::uint64_t>(there.st_ino) != identity_.inode)
    return messages::REPLACED;
  return changed();
}

UserFileOpening openUserFile(const std::string& path) {
  // Non-blocking, so that opening a pipe with no writer, or a device, returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refused(systemMessage(errno));
  Descriptor file{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refused(systemMessage(errno));
  if (!S_ISREG(st.st_mode)) return notRegular(st);
  // A regular file never blocks; decoders expect ordinary reads.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return opened(file.release(), st);
}

UserFileOpening openStandardInput() {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) return systemRefusal(messages::STDIN_UNREADABLE, errno);
  if (S_ISREG(st.st_mode)) {
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return systemRefusal(messages::STDIN_UNREADABLE, errno);
    return opened(fd, st);
  }
  if (::isatty(STDIN_FILENO)) return refused(messages::STDIN_TERMINAL);
  if (S_ISDIR(st.st_mode)) return notRegular(st);
  return copyStandardInput();
}

}  // namespace orlenna
