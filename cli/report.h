// How a file's tempo is printed: one line for people, a tab-separated row or one JSON object for
// programs.
#pragma once

#include <string>

#include "analyze_file.h"

namespace orlenna::cli {

// All take a successful analysis. With --write-tag, each says what was written into the file's
// tag: the text line at its end, JSON in "tag" (null when nothing was), tsv in a "tag" column.
std::string textLine(const FileAnalysis& file);
std::string jsonLine(const FileAnalysis& file);
std::string tsvRow(const FileAnalysis& file, bool tagColumn);
std::string tsvHeader(bool tagColumn);

}  // namespace orlenna::cli
