// Reading an audio file into the signal the engine analyses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orlenna::cli {

struct DecodedSignal {
  std::vector<float> samples;  // mono, at `sampleRate`
  double sampleRate = 0;       // the engine's working rate, or the file's when it is used as is
  double duration = 0;         // seconds of the file as decoded, at its own rate
  std::string error;           // set when the file could not be read; nothing else is then
  // When set, `samples` is only the stretch the engine analyses (at the working rate),
  // beginning at sample `start` of a signal of `length` samples.
  bool stretch = false;
  std::size_t start = 0;
  std::uint64_t length = 0;
};

// Decodes any format libsndfile reads (WAV, AIFF, FLAC, OGG, MP3, ...), mixing the channels
// to mono as the page does and resampling block by block; of a long file only the stretch
// the engine will analyse is kept, so that an hour of audio is never held whole.
DecodedSignal decodeFile(const std::string& path);

}  // namespace orlenna::cli
