#pragma once

#include <string_view>

namespace orlenna::assets {

// The Content-Type for a file, from its extension, with the charset for text so that the web view
// never guesses it. Unknown extensions are served as opaque bytes.
std::string_view content_type_for(std::string_view path);

}  // namespace orlenna::assets
