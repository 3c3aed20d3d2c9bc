/*
 * Turns a path or standard input into an owned descriptor of a regular file, or into a message
 * saying why not. A path is opened first and checked afterwards through the descriptor itself, so
 * the file checked is the file later read. Standard input is duplicated when it is a regular file
 * and otherwise copied to a temporary one, except that terminals and directories are refused.
 */
#include "input_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace orlenna::cli {

// The source is left with -1, so only one object ever closes the descriptor.
CheckedInput::CheckedInput(CheckedInput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::move(other.error_)) {}

// The descriptor held so far is closed before the other's is taken; without the self check,
// assigning an object to itself would close the file it goes on holding.
CheckedInput& CheckedInput::operator=(CheckedInput&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::move(other.error_);
  }
  return *this;
}

CheckedInput::~CheckedInput() {
  if (fd_ >= 0) ::close(fd_);
}

CheckedInput CheckedInput::refused(std::string why) {
  CheckedInput in;
  in.error_ = std::move(why);
  return in;
}

// Takes ownership of `fd` and checks nothing: that is left to the callers.
CheckedInput CheckedInput::open(int fd) {
  CheckedInput in;
  in.fd_ = fd;
  return in;
}

namespace {

std::string systemError(int error) { return std::strerror(error); }

// What a file that is not a regular one is, for the message.
std::string notRegular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "Is a directory";
  if (S_ISFIFO(st.st_mode)) return "Not a regular file (a pipe)";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "Not a regular file (a device)";
  if (S_ISSOCK(st.st_mode)) return "Not a regular file (a socket)";
  return "Not a regular file";
}

// Standard input that is not a file: its bytes into an unnamed file in the temporary folder.
CheckedInput copyStandardInput() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp ? tmp : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // File systems without O_TMPFILE: a named file, unlinked at once.
    std::string name = folder + "/orlenna-bpm-stdin-XXXXXX";
    // The X's are replaced inside `name` itself, which is why the unlink that follows finds the
    // right file.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return CheckedInput::refused("Cannot store standard input: " + systemError(errno));
    ::unlink(name.c_str());
  }
  // Owned from here on, so each early return below also closes the temporary file.
  CheckedInput copy = CheckedInput::open(fd);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return CheckedInput::refused("Cannot read standard input: " + systemError(errno));
    }
    // A write may take only part of the block: if 4096 of 65536 bytes go out, the next round
    // starts at byte 4096.
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(fd, buffer + put, static_cast<std::size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return CheckedInput::refused("Cannot store standard input: " + systemError(errno));
      put += n;
    }
  }
  // Writing left the offset at the end, where a decoder would read nothing.
  if (::lseek(fd, 0, SEEK_SET) != 0) return CheckedInput::refused("Cannot store standard input: " + systemError(errno));
  return copy;
}

CheckedInput openStandardInput() {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) return CheckedInput::refused("Cannot read standard input: " + systemError(errno));
  if (S_ISREG(st.st_mode)) {
    // A duplicate, so that closing the input leaves descriptor 0 open; numbered 3 or above, it
    // cannot land on a standard stream that happens to be closed.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return CheckedInput::refused("Cannot read standard input: " + systemError(errno));
    return CheckedInput::open(fd);
  }
  if (::isatty(STDIN_FILENO)) return CheckedInput::refused("Standard input is a terminal: pipe a file into it");
  if (S_ISDIR(st.st_mode)) return CheckedInput::refused(notRegular(st));
  return copyStandardInput();
}

}  // namespace

CheckedInput openInput(const std::string& path) {
  if (path == "-") return openStandardInput();
  // Non-blocking, so that opening a pipe with no writer, or a device, returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return CheckedInput::refused(systemError(errno));
  // Owned before the checks, so both refusals below close it.
  CheckedInput in = CheckedInput::open(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return CheckedInput::refused(systemError(errno));
  if (!S_ISREG(st.st_mode)) return CheckedInput::refused(notRegular(st));
  // A regular file never blocks; decoders expect ordinary reads.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return in;
}

}  // namespace orlenna::cli
