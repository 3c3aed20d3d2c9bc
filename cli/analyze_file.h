// One file from its path to the engine's answer.
#pragma once

#include <string>

#include "orlenna/analyze.h"

namespace orlenna::cli {

struct FileAnalysis {
  std::string path;
  double duration = 0;  // seconds, as decoded
  Analysis analysis;    // the result, or the message of why there is none
};

FileAnalysis analyzeFile(const std::string& path);

}  // namespace orlenna::cli
