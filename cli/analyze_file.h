// One file from its path to the engine's answer.
#pragma once

#include <string>

#include "orlenna/analyze.h"
#include "orlenna/tempo_range.h"

namespace orlenna::cli {

struct FileAnalysis {
  std::string path;
  double duration = 0;  // seconds, as decoded
  Analysis analysis;    // the result, or the message of why there is none
};

// With `fd` set, the file is read through that open descriptor and `path` only names it.
// With a range, the answer is the plausible tempo inside it (see TempoRange).
FileAnalysis analyzeFile(const std::string& path, int fd = -1, const TempoRange& range = {});

}  // namespace orlenna::cli
