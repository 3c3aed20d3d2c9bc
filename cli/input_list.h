// The files a run analyses, from the names on the command line: with -r, a folder stands for the
// audio files under it.
#pragma once

#include <string>
#include <vector>

namespace orlenna::cli {

struct InputList {
  std::vector<std::string> files;  // to analyse, in order
  // Found under a folder but not analysed: names and why (not audio by its extension, or a
  // sub-folder that could not be read, which `unreadable` counts).
  std::vector<std::pair<std::string, std::string>> skipped;
  std::size_t unreadable = 0;
};

// Names that are not folders (or without `recursive`) are kept as they are, so that the file
// check gives a folder its message. Under a folder, hidden files and folders are left out and
// links to folders are not followed; the rest comes in name order.
InputList listInputs(const std::vector<std::string>& names, bool recursive);

bool hasAudioExtension(const std::string& path);

}  // namespace orlenna::cli
