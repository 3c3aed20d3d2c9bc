// Opening a file the user named, the one way the command line, the desktop program and the tag
// writer all do it: never blocking (a named pipe without a writer, a device), reading only
// regular files, and remembering what the file looked like, so that a later change is noticed
// and named. Every message is for people and says what is wrong; the caller puts the file's name
// before it ("orlenna-bpm: NAME: …", "Could not analyse NAME").
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace orlenna {

// What a regular file looked like when it was opened.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::timespec modified{};
};

// A regular file open for reading; closes its descriptor when it goes. Reads through it should
// use positioned I/O (pread), so that any number of readers can share it.
class UserFile {
 public:
  UserFile(int fd, const FileIdentity& identity);
  ~UserFile();
  UserFile(UserFile&& other) noexcept;
  UserFile& operator=(UserFile&& other) noexcept;
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  int fd() const { return fd_; }
  std::uint64_t size() const { return identity_.size; }
  const FileIdentity& identity() const { return identity_; }

  // Empty while the file is still the one that was opened; otherwise what became of it:
  // "The file is no longer there" once no name leads to it (deleted, or replaced under its
  // name), "The file changed after it was given" once written to.
  std::string changed() const;
  // The same, and also when `path` no longer leads to this very file (another file renamed over
  // it, or the name removed).
  std::string changedAt(const std::string& path) const;

 private:
  int fd_ = -1;
  FileIdentity identity_;
};

struct UserFileOpening {
  std::optional<UserFile> file;
  std::string error;    // set exactly when there is no file
  bool folder = false;  // refused because it is a folder
};

// Opens `path` for reading. Refusals: "It is a folder, not an audio file", "It is not a regular
// file (a pipe)" (or a device, a socket), the system's reason ("No such file or directory",
// "Permission denied").
UserFileOpening openUserFile(const std::string& path);

// Standard input as a file: a redirected file is read in place; a pipe is first copied into an
// unnamed temporary file, so that every decoder can seek in it. A terminal is refused.
UserFileOpening openStandardInput();

}  // namespace orlenna
