// One byte range of a lent file as the body of an answer to the page, read in the web view's own
// small pieces and handed over no faster than the page's process takes them (delivery_window.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>

#include "shell/dropped_files.hpp"

namespace orlenna::shell {

// A new stream of `length` bytes of `file` from byte `first`, for a request of `view`'s page. The
// stream keeps the file open while it lives.
GInputStream* lent_stream_new(WebKitWebView* view, std::shared_ptr<const OpenFile> file, std::uint64_t first,
                              std::uint64_t length);

}  // namespace orlenna::shell
