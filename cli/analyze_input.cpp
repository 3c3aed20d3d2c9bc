#include "analyze_input.h"

#include "input_check.h"

namespace orlenna::cli {

FileAnalysis analyzeInput(const std::string& name, const TempoRange& range) {
  const CheckedInput input = openInput(name);
  if (input.fd() < 0) {
    FileAnalysis refused{name, 0, {}};
    refused.analysis.error = input.error();
    return refused;
  }
  return analyzeFile(name, input.fd(), range);
}

}  // namespace orlenna::cli
