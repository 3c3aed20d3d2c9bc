// One name from the command line to the engine's answer, and with --write-tag to the file's tag.
#pragma once

#include <string>

#include "analyze_file.h"

namespace orlenna::cli {

// A tempo the page would call of "Low" confidence is not written into a file's tag unless the
// user insists: a wrong tempo in a library's tags is worse than none.
inline constexpr double LOWEST_CONFIDENCE_TAGGED = 0.45;

struct InputRequest {
  TempoRange range;       // see TempoRange
  bool writeTag = false;  // write the tempo into the file's tag
  bool force = false;     // even when its confidence is low
};

// Opens the input without blocking on it (orlenna/user_file.h), then decodes it, and tags it, through
// the descriptor that was checked, so what is read and tagged is what was checked. The answer
// carries `name`.
FileAnalysis analyzeInput(const std::string& name, const InputRequest& request = {});

}  // namespace orlenna::cli
