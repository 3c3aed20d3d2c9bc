// libsndfile, through an open descriptor read at a position of our own (positioned_file.h).
//
// A failed open leaves its reason only in libsndfile's one process-wide error, which the next
// open on any thread overwrites: files opened on several threads at once would be given each
// other's reasons, and a file's own "format not recognised" (which sends it on to GStreamer)
// could be lost. So each open and the reading of its reason happen under one lock. Once a file
// is open, its errors are its handle's own.
#include <sndfile.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "block_reader.h"
#include "messages.h"
#include "positioned_file.h"

namespace orlenna::decoding {

namespace {

sf_count_t fileLength(void* user) { return static_cast<PositionedFile*>(user)->length(); }
sf_count_t seekTo(sf_count_t offset, int whence, void* user) {
  return static_cast<PositionedFile*>(user)->seek(offset, whence);
}
sf_count_t readAt(void* out, sf_count_t count, void* user) {
  const std::int64_t got = static_cast<PositionedFile*>(user)->read(out, count);
  return got < 0 ? 0 : got;
}
sf_count_t refuseWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t tellPosition(void* user) { return static_cast<PositionedFile*>(user)->position; }

// libsndfile words a few refusals for its own developers; these are said for people instead.
std::string restated(const char* text) {
  static constexpr std::pair<std::string_view, const char*> PLAIN[] = {
      {"Internal error : SF_INFO struct incomplete.", messages::IMPOSSIBLE_FORMAT},
      {"Unspecified internal error.", messages::DAMAGED},
  };
  for (const auto& [said, meant] : PLAIN)
    if (said == text) return meant;
  return text;
}

class SndfileReader final : public BlockReader {
 public:
  SndfileReader(SNDFILE* file, const SF_INFO& info, std::unique_ptr<PositionedFile> descriptor)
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
    return sf_error(file_) != SF_ERR_NO_ERROR ? restated(sf_strerror(file_)) : std::string();
  }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::unique_ptr<PositionedFile> descriptor_;  // read by file_'s callbacks
};

}  // namespace

OpenResult openWithSndfile(int fd) {
  static SF_VIRTUAL_IO io{fileLength, seekTo, readAt, refuseWrite, tellPosition};
  static std::mutex opening;
  OpenResult out;
  SF_INFO info{};
  auto descriptor = std::make_unique<PositionedFile>(PositionedFile{fd, 0});
  SNDFILE* file = nullptr;
  {
    std::lock_guard lock(opening);
    file = sf_open_virtual(&io, SFM_READ, &info, descriptor.get());
    if (file == nullptr) {
      out.unrecognised = sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT;
      out.error = restated(sf_strerror(nullptr));
    }
  }
  if (file != nullptr) out.reader = std::make_unique<SndfileReader>(file, info, std::move(descriptor));
  return out;
}

}  // namespace orlenna::decoding
