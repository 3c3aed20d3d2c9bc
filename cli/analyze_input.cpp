#include "analyze_input.h"

#include <cmath>

#include "orlenna/user_file.h"
#include "tag_writer.h"

namespace orlenna::cli {

namespace {

TagReport tag(const UserFile& file, const FileAnalysis& analysed, bool force) {
  const AnalysisResult& result = *analysed.analysis.result;
  // Standard input, which has no tag at all, is turned away by the tag writer whatever the confidence.
  if (result.confidence < LOWEST_CONFIDENCE_TAGGED && !force && analysed.path != "-") {
    const auto percent = [](double share) { return std::to_string(std::lround(share * 100)) + "%"; };
    return {"", "Tag not written: the confidence, " + percent(result.confidence) + ", is below " +
                    percent(LOWEST_CONFIDENCE_TAGGED) + " (--force writes it anyway)"};
  }
  const TagOutcome outcome = writeTempoTag(file, analysed.path, result.bpm, analysed.audio);
  return {outcome.written, outcome.error};
}

}  // namespace

FileAnalysis analyzeInput(const std::string& name, const InputRequest& request) {
  const UserFileOpening input = name == "-" ? openStandardInput() : openUserFile(name);
  if (!input.file) {
    FileAnalysis refused{name, 0, {}, {}, {}};
    refused.analysis.error = input.error;
    return refused;
  }
  FileAnalysis analysed = analyzeFile(name, input.file->fd(), request.range);
  if (request.writeTag && analysed.analysis.ok()) analysed.tag = tag(*input.file, analysed, request.force);
  return analysed;
}

}  // namespace orlenna::cli
