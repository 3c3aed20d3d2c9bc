/*
 * Every offset handed in is counted from `start_`, which is added only at the system calls, and
 * these are positioned, so the descriptor's own offset plays no part and `position_` alone says
 * where the next block goes. Changes in the middle of the file go through insert(), which shifts
 * the tail, cuts off what is left over and then writes the new bytes. The first error stays in
 * `failure_` and turns later writes and truncations into no-ops, while reads are still tried.
 */
#include "tag_writer_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace orlenna::cli {

namespace {

constexpr long CHUNK = 1 << 16;

}  // namespace

DescriptorStream::DescriptorStream(int fd, std::string name, long start)
    : fd_(fd), name_(std::move(name)), start_(start) {}

TagLib::FileName DescriptorStream::name() const { return name_.c_str(); }

TagLib::ByteVector DescriptorStream::readBlock(unsigned long length) {
  const long size = this->length();
  // A position past the end gives a negative difference, clamped to an empty block; the cap at 1
  // GiB keeps the length within the block's unsigned int size.
  const long wanted = std::clamp<long>(size - position_, 0, static_cast<long>(std::min<unsigned long>(length, 1ul << 30)));
  TagLib::ByteVector block(static_cast<unsigned int>(wanted), '\0');
  long done = 0;
  while (done < wanted) {
    const ssize_t got = ::pread(fd_, block.data() + done, static_cast<std::size_t>(wanted - done), start_ + position_ + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && failure_ == 0) failure_ = errno;
    // The file ending early is no failure here: the block is cut to what was read.
    if (got <= 0) break;
    done += got;
  }
  block.resize(static_cast<unsigned int>(done));
  position_ += done;
  return block;
}

bool DescriptorStream::writeAt(const char* data, std::size_t size, long at) {
  if (failure_ != 0) return false;  // after a failure nothing more is written
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::pwrite(fd_, data + done, size - done, start_ + at + static_cast<long>(done));
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno; it counts as EIO, or the loop would never end.
    if (put <= 0) {
      failure_ = put < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

void DescriptorStream::writeBlock(const TagLib::ByteVector& data) {
  if (writeAt(data.data(), data.size(), position_)) position_ += static_cast<long>(data.size());
}

bool DescriptorStream::moveTail(long from, long to) {
  const long end = length();
  if (end < 0 || from >= end) return true;
  std::vector<char> buffer(CHUNK);
  const auto copy = [&](long at, long size) {
    for (long done = 0; done < size;) {
      const ssize_t got = ::pread(fd_, buffer.data() + done, static_cast<std::size_t>(size - done), start_ + at + done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // The range lies within the length just measured, so running out of bytes here is an
        // error, unlike in readBlock().
        if (failure_ == 0) failure_ = got < 0 ? errno : EIO;
        return false;
      }
      done += got;
    }
    return writeAt(buffer.data(), static_cast<std::size_t>(size), at + (to - from));
  };
  if (to > from) {
    // Growing: from the end backwards, so that nothing is overwritten before it is read.
    for (long at = end; at > from;) {
      const long size = std::min(CHUNK, at - from);
      at -= size;
      if (!copy(at, size)) return false;
    }
  } else {
    // Shrinking: each chunk lands below where it was read, so going forwards overwrites only bytes
    // already copied.
    for (long at = from; at < end; at += CHUNK)
      if (!copy(at, std::min(CHUNK, end - at))) return false;
  }
  return true;
}

void DescriptorStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) {
  const long at = static_cast<long>(start);
  const long oldTail = at + static_cast<long>(replace);
  const long newTail = at + static_cast<long>(data.size());
  // With 6 bytes replacing 4 at 10, the tail moves from 14 to 16 before the data is written, which
  // would otherwise cover its first two bytes. With 4 replacing 6, it moves from 16 to 14 and the
  // file loses its last two bytes.
  if (newTail != oldTail) {
    const long end = length();
    if (!moveTail(oldTail, newTail)) return;
    if (newTail < oldTail) truncate(end - (oldTail - newTail));
  }
  if (writeAt(data.data(), data.size(), at)) position_ = newTail;
}

void DescriptorStream::removeBlock(unsigned long start, unsigned long length) {
  insert(TagLib::ByteVector(), start, length);
}

void DescriptorStream::seek(long offset, Position p) {
  long base = 0;
  if (p == Current) base = position_;
  if (p == End) base = length();
  // Only the lower end is clamped; a position past the end is kept.
  position_ = std::max(0L, base + offset);
}

long DescriptorStream::length() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    if (failure_ == 0) failure_ = errno;
    return 0;
  }
  return std::max(0L, static_cast<long>(st.st_size) - start_);
}

void DescriptorStream::truncate(long length) {
  if (failure_ != 0) return;
  while (::ftruncate(fd_, start_ + length) != 0) {
    if (errno == EINTR) continue;
    failure_ = errno;
    return;
  }
}

}  // namespace orlenna::cli
