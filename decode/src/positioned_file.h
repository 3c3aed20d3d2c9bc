// An open descriptor read at a position of the reader's own, with pread: the descriptor's offset
// never moves, so the caller's position is kept and other readers can share the descriptor.
// The decoders' I/O callbacks go through it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace orlenna::decoding {

struct PositionedFile {
  int fd = -1;
  std::int64_t position = 0;
  bool reachedEnd = false;  // a read asked for more than the file holds

  std::int64_t length() const {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  }

  // As lseek: the new position, or -1 for a position before the start.
  std::int64_t seek(std::int64_t offset, int whence) {
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = position;
    if (whence == SEEK_END) base = length();
    if (base < 0 || base + offset < 0) return -1;
    position = base + offset;
    return position;
  }

  // Up to `count` bytes: fewer only at the end of the file or on an error (-1 when nothing was read).
  std::int64_t read(void* out, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(fd, static_cast<char*>(out) + done, static_cast<std::size_t>(count - done), position);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return done > 0 ? done : -1;
      if (got == 0) {
        reachedEnd = true;
        break;
      }
      done += got;
      position += got;
    }
    return done;
  }
};

}  // namespace orlenna::decoding
