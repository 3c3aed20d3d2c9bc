#include "analyze_input.h"

#include <sys/stat.h>

#include <cmath>

#include "orlenna/user_file.h"
#include "tag_writer.h"

namespace orlenna::cli {

namespace {

FileAnalysis refused(const std::string& name, std::string why) {
  FileAnalysis answer{name, 0, {}, {}, {}};
  answer.analysis.error = std::move(why);
  return answer;
}

bool isEmpty(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_size == 0;
}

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
  // With -r every folder named is walked before anything is analysed, so a folder that comes here
  // was named without it: say what would have read it.
  if (!input.file) return refused(name, input.folder ? input.error + ": use -r to analyse a folder" : input.error);
  // Nothing came down the pipe: a decoder would only say that it knows no such format.
  if (name == "-" && isEmpty(input.file->fd())) return refused(name, "Standard input is empty");
  FileAnalysis analysed = analyzeFile(name, input.file->fd(), request.range);
  if (request.writeTag && analysed.analysis.ok()) analysed.tag = tag(*input.file, analysed, request.force);
  return analysed;
}

}  // namespace orlenna::cli
