// How a file's tempo is printed: one line for people, a tab-separated row or one JSON object for
// programs.
#pragma once

#include <string>

#include "analyze_file.h"

namespace orlenna::cli {

// Both take a successful analysis.
std::string textLine(const FileAnalysis& file);
std::string jsonLine(const FileAnalysis& file);
std::string tsvRow(const FileAnalysis& file);
std::string tsvHeader();

}  // namespace orlenna::cli
