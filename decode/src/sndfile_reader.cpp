// libsndfile, from a path or from an open descriptor. A descriptor is read with pread at a
// position of our own, so the caller's file offset never moves and the same descriptor can
// serve other readers.
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "block_reader.h"

namespace orlenna::decoding {

namespace {

struct DescriptorFile {
  int fd = -1;
  sf_count_t position = 0;
};

sf_count_t fileLength(void* user) {
  struct stat st {};
  if (fstat(static_cast<DescriptorFile*>(user)->fd, &st) != 0) return -1;
  return st.st_size;
}

sf_count_t seekTo(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<DescriptorFile*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  if (whence == SEEK_END) base = fileLength(user);
  if (base < 0 || base + offset < 0) return -1;
  file->position = base + offset;
  return file->position;
}

sf_count_t readAt(void* out, sf_count_t count, void* user) {
  auto* file = static_cast<DescriptorFile*>(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t got = pread(file->fd, static_cast<char*>(out) + done,
                              static_cast<std::size_t>(count - done), file->position);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
    file->position += got;
  }
  return done;
}

sf_count_t refuseWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t tellPosition(void* user) { return static_cast<DescriptorFile*>(user)->position; }

class SndfileReader final : public BlockReader {
 public:
  SndfileReader(SNDFILE* file, const SF_INFO& info, std::unique_ptr<DescriptorFile> descriptor)
      : file_(file), info_(info), descriptor_(std::move(descriptor)) {}
  ~SndfileReader() override { sf_close(file_); }

  AudioFormat format() const override {
    return {static_cast<double>(info_.samplerate), info_.channels,
            info_.frames > 0 ? static_cast<std::uint64_t>(info_.frames) : 0};
  }

  std::size_t read(float* out, std::size_t maxFrames) override {
    const sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(maxFrames));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

  bool seek(std::uint64_t frame) override {
    return info_.seekable != 0 && sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
  }

  // A decoder that stops on damaged data says so here; a file cut short simply ends.
  std::string error() const override {
    return sf_error(file_) != SF_ERR_NO_ERROR ? sf_strerror(file_) : std::string();
  }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::unique_ptr<DescriptorFile> descriptor_;  // read by file_'s callbacks
};

}  // namespace

OpenResult openWithSndfile(const AudioSource& source) {
  OpenResult out;
  SF_INFO info{};
  SNDFILE* file = nullptr;
  std::unique_ptr<DescriptorFile> descriptor;
  if (source.fd >= 0) {
    static SF_VIRTUAL_IO io{fileLength, seekTo, readAt, refuseWrite, tellPosition};
    descriptor = std::make_unique<DescriptorFile>(DescriptorFile{source.fd, 0});
    file = sf_open_virtual(&io, SFM_READ, &info, descriptor.get());
  } else {
    file = sf_open(source.path.c_str(), SFM_READ, &info);
  }
  if (file == nullptr) {
    out.unrecognised = sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT;
    out.error = sf_strerror(nullptr);
    return out;
  }
  out.reader = std::make_unique<SndfileReader>(file, info, std::move(descriptor));
  return out;
}

}  // namespace orlenna::decoding
