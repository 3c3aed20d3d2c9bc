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

// With a range, the answer is the plausible tempo inside it (see TempoRange).
FileAnalysis analyzeFile(const std::string& path, const TempoRange& range = {});

}  // namespace orlenna::cli
