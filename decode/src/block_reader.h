// One open audio file, read a block of interleaved float frames at a time. Three kinds: libmpg123's
// for MP3, libsndfile's for the other formats it knows, and GStreamer's for the rest (M4A).
// Each reads through an open descriptor, never moving its offset.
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
  bool unrecognised = false;  // the decoder does not know the format: worth another decoder
  bool missingDecoder = false;  // GStreamer knows the format but lacks its decoder
  bool cancelled = false;
};

// The decoder for the kind of file the descriptor holds (see decode_audio.cpp).
OpenResult openReader(int fd, const DecodeControl& control);
OpenResult openWithMpg123(int fd);
OpenResult openWithSndfile(int fd);
// `cancel` is also watched while GStreamer looks into the file.
OpenResult openWithGstreamer(int fd, const std::atomic<bool>* cancel);
void prepareGstreamer();

}  // namespace orlenna::decoding
