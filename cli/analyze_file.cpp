/*
 * Carries analyzeAudio's outcome into a FileAnalysis; after a decoding error only the path and the
 * message are set, and the duration stays 0.
 */
#include "analyze_file.h"

namespace orlenna::cli {

FileAnalysis analyzeFile(const std::string& path, int fd, const TempoRange& range) {
  FileAnalysis out{path, 0, {}, {}, {}};
  AudioAnalysis decoded = analyzeAudio({path, fd}, {}, range);
  if (!decoded.status.error.empty()) {
    out.analysis.error = decoded.status.error;
    return out;
  }
  out.duration = decoded.outcome.duration;
  out.analysis = std::move(decoded.outcome.analysis);
  out.audio = decoded.digest;
  return out;
}

}  // namespace orlenna::cli
