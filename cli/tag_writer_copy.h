// The tag writer's copy of a file: a file with no name until it is complete and replaces the
// original (O_TMPFILE, linked in at the end), or, on file systems without unnamed files, one with
// a short hidden name that is removed on every way out, signals included. Its name never depends
// on the file's, so a name of any legal length can be tagged. Every write, sync and close of the
// copy is checked; the functions answer the system's error number, 0 when all went well.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace orlenna::cli {

class TagCopy {
 public:
  // A new empty copy in the folder open at `folder`; fd() < 0 and error() say when it could not
  // be made.
  explicit TagCopy(int folder);
  ~TagCopy();
  TagCopy(const TagCopy&) = delete;
  TagCopy& operator=(const TagCopy&) = delete;

  int fd() const { return fd_; }
  int error() const { return error_; }

  // The first `size` bytes of the file open at `from` (all of it, as it was opened: a writer
  // appending meanwhile cannot keep the copy going), read with positioned reads.
  int fill(int from, std::uint64_t size);
  // The original's owner, group, mode bits (set-group-ID and sticky included) and extended
  // attributes (ACLs among them), given its status `original` and descriptor `from`. False when
  // one of them cannot be given to the copy: replacing the file would then change it.
  bool takeAttributes(int from, const struct stat& original);
  int sync();
  // Gives the copy its place: `name` in its folder, replacing the file there at once. The copy is
  // closed first, and the close checked.
  int replace(const std::string& name);
  // Writes the copy's bytes over the file open for writing at `to`, and gives it back the size
  // and times of `original`: how a file written in place is put back as it was.
  int restoreInto(int to, const struct stat& original);

 private:
  int folder_;
  int fd_ = -1;
  int error_ = 0;
  std::string name_;  // the copy's temporary name in folder_, empty while it has none
  int ticket_ = -1;   // its entry in the table of names a signal removes
};

}  // namespace orlenna::cli
