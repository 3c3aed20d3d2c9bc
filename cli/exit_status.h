// orlenna-bpm's exit statuses.
#pragma once

namespace orlenna::cli {

constexpr int kAllAnalysed = 0;
constexpr int kSomeFailed = 1;  // a file could not be analysed or tagged, or the results not written
constexpr int kUsageError = 2;

}  // namespace orlenna::cli
