// orlenna-bpm: the tempo detector on the command line.
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>

#include "batch.h"
#include "exit_status.h"
#include "input_list.h"
#include "options.h"
#include "printer.h"

namespace {

using namespace orlenna::cli;

// Each file's signal and the engine's working buffers are tens of megabytes, freed when the
// file is done and asked for again by the next. Keeping that memory in the heap instead of
// handing it back lets the next file reuse pages already mapped rather than fault in fresh
// ones. Buffers above the threshold (an hour-long signal) still go back at once, so the
// peak memory of a long file does not change.
void keepFreedBuffersForTheNextFile() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  holdClosedStandardStreams();
  keepFreedBuffersForTheNextFile();
  const ParsedOptions parsed = parseOptions(argc, argv);
  if (!parsed.options) return parsed.exitStatus;
  const Options& options = *parsed.options;

  const InputList inputs = listInputs(options.inputs, options.recursive);
  Printer printer(options.format, isatty(STDERR_FILENO) == 1, inputs.files.size(), options.writeTag);
  int status = inputs.unreadable ? kSomeFailed : kAllAnalysed;
  for (const auto& [name, why] : inputs.skipped) printer.problem(name, why);
  printer.begin();
  analyzeAll(
      inputs.files, options.jobs,
      [&](const FileAnalysis& file) {
        if (!file.analysis.ok()) {
          printer.problem(file.path, file.analysis.error);
          status = kSomeFailed;
          return;
        }
        printer.result(file);
        if (file.tag && !file.tag->error.empty()) {
          printer.problem(file.path, file.tag->error);
          status = kSomeFailed;
        }
      },
      [&](std::size_t done) { printer.progress(done); }, {options.range, options.writeTag, options.force});
  printer.end();
  if (const int error = printer.writeError()) {
    std::fprintf(stderr, "orlenna-bpm: cannot write the results: %s\n", std::strerror(error));
    return kSomeFailed;
  }
  return status;
}
