#include "analyze_input.h"

#include <sys/stat.h>

#include <filesystem>

#include "input_check.h"

namespace orlenna::cli {

namespace {

FileAnalysis refused(const std::string& name, std::string why) {
  FileAnalysis answer{name, 0, {}};
  answer.analysis.error = std::move(why);
  return answer;
}

// With -r every folder named is walked before anything is analysed, so a folder that comes here was
// named without it: say what would have read it.
std::string withAdvice(const std::string& name, std::string why) {
  std::error_code ignored;
  if (name != "-" && std::filesystem::is_directory(name, ignored)) why += ": use -r to analyse a folder";
  return why;
}

bool isEmpty(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_size == 0;
}

}  // namespace

FileAnalysis analyzeInput(const std::string& name, const TempoRange& range) {
  const CheckedInput input = openInput(name);
  if (input.fd() < 0) return refused(name, withAdvice(name, input.error()));
  // Nothing came down the pipe: a decoder would only say that it knows no such format.
  if (name == "-" && isEmpty(input.fd())) return refused(name, "Standard input is empty");
  return analyzeFile(name, input.fd(), range);
}

}  // namespace orlenna::cli
