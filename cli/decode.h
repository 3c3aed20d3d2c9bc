// Reading an audio file into the signal the engine analyses.
#pragma once

#include <string>
#include <vector>

namespace orlenna::cli {

struct DecodedSignal {
  std::vector<float> samples;  // mono, at `sampleRate`
  double sampleRate = 0;       // the engine's working rate, or the file's when it is used as is
  double duration = 0;         // seconds of the file as decoded, at its own rate
  std::string error;           // set when the file could not be read; nothing else is then
};

// Decodes any format libsndfile reads (WAV, AIFF, FLAC, OGG, MP3, ...), mixing the channels
// to mono as the page does and resampling block by block, so that an hour of audio is never
// held at its original rate.
DecodedSignal decodeFile(const std::string& path);

}  // namespace orlenna::cli
