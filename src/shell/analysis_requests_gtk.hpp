// The page's requests about a lent file besides its bytes and its analysis (analysis_routes.hpp):
// the preview's format and windows, decoded on worker threads so that the window's loop never
// waits for a decoder; how far the analysis has got, giving it up, and its overview, answered at once.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace orlenna::shell {

struct FileServices;

// False when `path` is none of them.
bool answer_analysis_request(WebKitURISchemeRequest* request, std::string_view path, FileServices& services);

}  // namespace orlenna::shell
