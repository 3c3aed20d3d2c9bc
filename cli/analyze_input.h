// One name from the command line to the engine's answer.
#pragma once

#include <string>

#include "analyze_file.h"

namespace orlenna::cli {

// Checks the input without blocking on it (input_check.h), then decodes it through the descriptor
// that was checked, so what is read is what was checked. The answer carries `name`.
FileAnalysis analyzeInput(const std::string& name, const TempoRange& range = {});

}  // namespace orlenna::cli
