// Answers the web view's requests from a table of embedded files. Knows nothing of the toolkit,
// so the tests use it as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/asset.hpp"

namespace orlenna::assets {

const Asset* find_asset(AssetTable table, std::string_view path);

// Nothing when the stored stream is not valid Brotli or does not decode to the recorded size.
std::optional<std::string> decode_asset(const Asset& asset);

struct Reply {
  int status;
  std::string_view reason;
  // The Content-Type header's value.
  std::string_view content_type;
  std::string body;
};

// A request for "/" or "" is a request for the start page.
Reply serve(AssetTable table, std::string_view path);

}  // namespace orlenna::assets
