// Opening what the user named without ever blocking on it: only regular files are read. A named
// pipe, a device or a socket among the files is refused at once instead of holding up the batch.
#pragma once

#include <string>

namespace orlenna::cli {

// An open, checked input; closes its descriptor when it goes.
class CheckedInput {
 public:
  CheckedInput() = default;
  CheckedInput(CheckedInput&& other) noexcept;
  CheckedInput& operator=(CheckedInput&& other) noexcept;
  ~CheckedInput();

  // A regular file open for reading from its start, or -1 when refused.
  int fd() const { return fd_; }
  // Why it was refused: "Is a directory", "Not a regular file", the system's reason.
  const std::string& error() const { return error_; }

  static CheckedInput refused(std::string why);
  static CheckedInput open(int fd);

 private:
  int fd_ = -1;
  std::string error_;
};

// `path` "-" is standard input: a redirected file is read in place; a pipe is first copied into an
// unnamed temporary file, so every decoder can seek in it.
CheckedInput openInput(const std::string& path);

}  // namespace orlenna::cli
