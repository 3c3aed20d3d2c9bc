// What the command line asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orlenna/tempo_range.h"

namespace orlenna::cli {

enum class Format { Text, Tsv, Json };

struct Options {
  std::vector<std::string> inputs;  // files, folders (with `recursive`), "-" for standard input
  Format format = Format::Text;
  unsigned jobs = 1;
  bool recursive = false;
  bool writeTag = false;
  bool force = false;  // --force: tag even a tempo of low confidence
  TempoRange range;  // --range: 0, 0 when not given
};

// Reads the arguments. When the run ends here (--help, --version, a usage error) the answer has
// been printed and the exit status is returned instead of options.
struct ParsedOptions {
  std::optional<Options> options;
  int exitStatus = 0;
};
ParsedOptions parseOptions(int argc, char** argv);

}  // namespace orlenna::cli
