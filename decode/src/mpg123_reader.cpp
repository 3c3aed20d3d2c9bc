// MP3 (and MPEG layers I and II) through libmpg123 itself rather than through libsndfile, which
// lets the library print its complaints about a damaged stream straight to the program's standard
// error, naming no file. Here it is asked to keep quiet, and what went wrong is read from the
// handle of the file it concerns. The settings are libsndfile's own (32-bit floats at the file's
// rate, gapless, no resampling, no stitched-on streams), so the samples are the very same.
#include <mpg123.h>

#include <mutex>

#include "block_reader.h"
#include "messages.h"
#include "positioned_file.h"

namespace orlenna::decoding {

namespace {

mpg123_ssize_t readAt(void* user, void* out, size_t count) {
  return static_cast<PositionedFile*>(user)->read(out, static_cast<std::int64_t>(count));
}
off_t seekTo(void* user, off_t offset, int whence) { return static_cast<PositionedFile*>(user)->seek(offset, whence); }

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

class Mpg123Reader final : public BlockReader {
 public:
  Mpg123Reader(Handle handle, std::unique_ptr<PositionedFile> file, const AudioFormat& format)
      : handle_(std::move(handle)), file_(std::move(file)), format_(format) {}

  AudioFormat format() const override { return format_; }

  std::size_t read(float* out, std::size_t maxFrames) override {
    if (ended_) return 0;
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(format_.channels);
    std::size_t done = 0;
    const int status = mpg123_read(handle_.get(), out, maxFrames * frameBytes, &done);
    if (status == MPG123_DONE) ended_ = true;
    else if (status != MPG123_OK) fail(status);
    return done / frameBytes;
  }

  std::string error() const override { return error_; }

  // Exact to the sample: the whole stream was scanned when the file was opened.
  bool seek(std::uint64_t frame) override {
    if (mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET) < 0) return false;
    ended_ = false;
    error_.clear();
    return true;
  }

 private:
  void fail(int status) {
    ended_ = true;
    // A change of format halfway is a second stream glued on, not this file's audio.
    if (status == MPG123_NEW_FORMAT) error_ = messages::DAMAGED;
    else if (file_->reachedEnd) error_ = messages::CUT_SHORT;
    else error_ = std::string(messages::DAMAGED) + " (" + mpg123_strerror(handle_.get()) + ")";
  }

  Handle handle_;
  std::unique_ptr<PositionedFile> file_;  // read by handle_'s callbacks
  AudioFormat format_;
  bool ended_ = false;
  std::string error_;
};

OpenResult failed(std::string message) {
  OpenResult out;
  out.error = std::move(message);
  return out;
}

}  // namespace

OpenResult openWithMpg123(int fd) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });
  int status = MPG123_OK;
  Handle handle(mpg123_new(nullptr, &status));
  if (!handle) return failed(mpg123_plain_strerror(status));
  mpg123_handle* mh = handle.get();
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN, 0);
  auto file = std::make_unique<PositionedFile>(PositionedFile{fd, 0});
  if (mpg123_replace_reader_handle(mh, readAt, seekTo, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, file.get()) != MPG123_OK)
    return failed(mpg123_strerror(mh));
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  // The first frame fixes the format. A file that ends before a whole one was found is cut short;
  // one that goes on without any is not MPEG audio after all, and is worth another decoder.
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
    if (file->reachedEnd) return failed(messages::CUT_SHORT);
    OpenResult out = failed(messages::NOT_AUDIO);
    out.unrecognised = true;
    return out;
  }
  mpg123_format_none(mh);
  if (mpg123_format(mh, rate, channels, MPG123_ENC_FLOAT_32) != MPG123_OK) return failed(messages::NOT_AUDIO);
  // Counted through the whole file (reading frame headers only, a small share of decoding it):
  // the length an encoder wrote into its Xing or Info frame is sometimes wrong, and libsndfile,
  // which trusts it, has been seen to stop reading a 30-second file after 5.
  off_t length = mpg123_scan(mh) == MPG123_OK ? mpg123_length(mh) : -1;
  const AudioFormat format{static_cast<double>(rate), channels, length > 0 ? static_cast<std::uint64_t>(length) : 0};
  OpenResult out;
  out.reader = std::make_unique<Mpg123Reader>(std::move(handle), std::move(file), format);
  return out;
}

}  // namespace orlenna::decoding
