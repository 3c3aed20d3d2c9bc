// One file from its path to the engine's answer.
#pragma once

#include <optional>
#include <string>

#include "orlenna/analyze.h"
#include "orlenna/decode.h"
#include "orlenna/tempo_range.h"

namespace orlenna::cli {

// What became of a tag asked for: written (what, for people: "ID3v2.4 TBPM=127"), or why not.
struct TagReport {
  std::string written;
  std::string error;
};

struct FileAnalysis {
  std::string path;
  double duration = 0;  // seconds, as decoded
  Analysis analysis;    // the result, or the message of why there is none
  AudioDigest audio;    // of the audio analysed, for checking a tag written into the file
  std::optional<TagReport> tag;  // with --write-tag, for an analysed file
};

// With `fd` set, the file is read through that open descriptor and `path` only names it.
// With a range, the answer is the plausible tempo inside it (see TempoRange).
FileAnalysis analyzeFile(const std::string& path, int fd = -1, const TempoRange& range = {});

}  // namespace orlenna::cli
