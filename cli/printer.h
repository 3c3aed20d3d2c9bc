// Everything orlenna-bpm prints: results on standard output in the chosen format, messages on
// standard error, and, when a person watches the terminal, a progress line that is cleared before
// anything else is printed and redrawn after it.
#pragma once

#include <cstddef>
#include <string>

#include "analyze_file.h"
#include "options.h"

namespace orlenna::cli {

class Printer {
 public:
  // `tagColumn`: tsv output has a column for the tag written (--write-tag).
  Printer(Format format, bool showProgress, std::size_t total, bool tagColumn = false);

  void begin();  // the tsv header, the progress line
  void result(const FileAnalysis& file);
  void problem(const std::string& name, const std::string& why);  // "orlenna-bpm: NAME: WHY"
  void progress(std::size_t done);
  void end();  // clears the progress line and flushes

  // The system's error number of the first failed write of results; 0 when all went out.
  int writeError() const { return writeError_; }

 private:
  void drawProgress();
  void clearProgress();
  void out(const std::string& line);

  Format format_;
  bool tagColumn_;
  bool showProgress_;
  std::size_t total_;
  std::size_t done_ = 0;
  bool progressShown_ = false;
  int writeError_ = 0;
};

// Standard streams that were closed are held by a read-only /dev/null, so that no file the program
// opens takes their place and a write of results fails (and is reported) instead of landing in it.
void holdClosedStandardStreams();

}  // namespace orlenna::cli
