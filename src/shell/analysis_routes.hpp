// Where the page asks about a lent file beyond its bytes and its analysis (see dropped_files.hpp):
//   "/preview/<token>"                  the file's format for listening to it; opens it for that
//   "/preview/<token>/<first>/<count>"  frames [first, first + count) of it, decoded
//   "/progress/<token>"                 how far the program's analysis of it has got
//   "/cancel/<token>"                   the user gave up on that analysis
//   "/overview/<token>"                 the waveform overview of its answer
// Toolkit-free, so that the tests reach every rule.
#pragma once

#include <cstdint>
#include <string_view>

namespace orlenna::shell {

enum class AnalysisRequestKind { not_ours, preview_format, preview_window, progress, cancel, overview };

struct AnalysisRequest {
  AnalysisRequestKind kind = AnalysisRequestKind::not_ours;
  std::string_view token;
  std::uint64_t first = 0;  // a preview window's first frame and frame count
  std::uint64_t count = 0;
};

// A path that starts with one of the prefixes above but is malformed (no token, numbers that are
// not plain decimals) is not_ours too: it then finds nothing anywhere.
AnalysisRequest route_analysis_request(std::string_view path);

}  // namespace orlenna::shell
