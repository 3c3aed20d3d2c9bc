// Analyses many files on several threads and hands the answers back in the order given.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analyze_input.h"

namespace orlenna::cli {

// Each file is analysed (and tagged) as `request` asks, on one of `jobs` threads. `deliver` runs
// on the calling thread, once per file, in the order of `paths`, as soon as that file and every
// one before it are done; `progress` runs there too, after each file finishes, with the number
// finished so far.
void analyzeAll(const std::vector<std::string>& paths, unsigned jobs,
                const std::function<void(const FileAnalysis&)>& deliver,
                const std::function<void(std::size_t done)>& progress,
                const InputRequest& request = {});

}  // namespace orlenna::cli
