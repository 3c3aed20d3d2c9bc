// TagLib reading and writing an open descriptor, and keeping the first failure. TagLib's own file
// stream writes through a buffered FILE and never looks at what a write returned, so a full disk
// reads as success there; every write here is checked, and the caller asks failure() before it
// trusts what TagLib says.
#pragma once

#include <taglib/tiostream.h>

#include <string>

namespace orlenna::cli {

class DescriptorStream final : public TagLib::IOStream {
 public:
  // Neither takes nor closes `fd`; `name` only names it for TagLib's debugging output. With `start`,
  // TagLib sees the file from there on, as if it began there: what comes before it is never touched.
  DescriptorStream(int fd, std::string name, long start = 0);

  TagLib::FileName name() const override;
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
  void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
  bool readOnly() const override { return false; }
  bool isOpen() const override { return fd_ >= 0; }
  void seek(long offset, Position p = Beginning) override;
  long tell() const override { return position_; }
  long length() override;
  void truncate(long length) override;

  // The system's error number of the first failed read, write or truncation; 0 while none failed.
  int failure() const { return failure_; }

 private:
  bool writeAt(const char* data, std::size_t size, long at);
  // Moves the bytes from `from` to the end of the file so that they start at `to`.
  bool moveTail(long from, long to);

  int fd_;
  std::string name_;
  long start_;
  long position_ = 0;
  int failure_ = 0;
};

}  // namespace orlenna::cli
