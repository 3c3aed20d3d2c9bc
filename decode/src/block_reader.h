// One open audio file, read a block of interleaved float frames at a time. Two kinds:
// libsndfile's, tried first, and GStreamer's for the formats libsndfile does not know.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "orlenna/decode.h"

namespace orlenna::decoding {

class BlockReader {
 public:
  virtual ~BlockReader() = default;
  virtual AudioFormat format() const = 0;
  // Up to `maxFrames` frames into `out`; 0 at the end of the audio or on a failure, which
  // error() then describes.
  virtual std::size_t read(float* out, std::size_t maxFrames) = 0;
  virtual std::string error() const = 0;
  // Makes the next read() start at `frame`; false where the decoder cannot seek (the position
  // is then unknown, and the caller reads from a fresh reader instead).
  virtual bool seek(std::uint64_t /*frame*/) { return false; }
};

struct OpenResult {
  std::unique_ptr<BlockReader> reader;
  std::string error;          // when there is no reader
  bool unrecognised = false;  // libsndfile does not know the format: worth another decoder
  bool cancelled = false;
};

// libsndfile first, then GStreamer for what libsndfile does not recognise.
OpenResult openReader(const AudioSource& source, const DecodeControl& control);
OpenResult openWithSndfile(const AudioSource& source);
// `cancel` is also watched while GStreamer looks into the file.
OpenResult openWithGstreamer(const AudioSource& source, const std::atomic<bool>* cancel);
void prepareGstreamer();

}  // namespace orlenna::decoding
