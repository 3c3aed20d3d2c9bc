#include "analyze_file.h"

#include "decode.h"

namespace orlenna::cli {

namespace {
// The page refuses such files before the engine sees them; so does the command line, with
// the same words.
constexpr double kShortestFile = 1.2;  // seconds
}

FileAnalysis analyzeFile(const std::string& path, const TempoRange& range) {
  FileAnalysis out{path, 0, {}};
  DecodedSignal signal = decodeFile(path);
  if (!signal.error.empty()) {
    out.analysis.error = signal.error;
    return out;
  }
  out.duration = signal.duration;
  if (signal.duration < kShortestFile) {
    out.analysis.error = "File is too short to detect a tempo";
    return out;
  }
  out.analysis = signal.stretch
                     ? analyzeStretch({signal.samples.data(), signal.samples.size(), signal.start,
                                       signal.length, signal.duration}, range)
                     : analyze({signal.samples.data(), signal.samples.size(), signal.sampleRate,
                                signal.duration}, range);
  return out;
}

}  // namespace orlenna::cli
