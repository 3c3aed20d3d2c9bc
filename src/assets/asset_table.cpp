/*
 * Looks a request path up in the embedded table, unpacks the stored file and wraps it in a reply.
 * serve joins the steps: a path missing from the table ends in 404, a failed decode in 500, and a
 * complete file in 200 with a type taken from its extension.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "assets/mime_type.hpp"

namespace orlenna::assets {

const Asset* find_asset(AssetTable table, std::string_view path) {
  // A linear scan for the exact path; the pointer handed back points into the table's own storage.
  const auto hit = std::ranges::find(table, path, &Asset::path);
  return hit == table.end() ? nullptr : &*hit;
}

std::optional<std::string> decode_asset(const Asset& asset) {
  std::string decoded(asset.decoded_size, '\0');
  // Goes in as the buffer's capacity and comes out as the decoded length, so a stream shorter than
  // recorded is caught below as well.
  std::size_t written = decoded.size();
  const auto result = BrotliDecoderDecompress(asset.stored.size(), asset.stored.data(), &written,
                                              reinterpret_cast<std::uint8_t*>(decoded.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.decoded_size) return std::nullopt;
  return decoded;
}

Reply serve(AssetTable table, std::string_view path) {
  // Rewritten before the lookup, so that content_type_for further down sees the .html extension
  // too.
  if (path.empty() || path == "/") path = "/index.html";
  const Asset* asset = find_asset(table, path);
  if (asset == nullptr) return {404, "Not Found", "text/plain; charset=utf-8", "not found\n"};
  auto body = decode_asset(*asset);
  // Only a broken build can get here; the page must see a failure, never a truncated file.
  if (!body) return {500, "Internal Server Error", "text/plain; charset=utf-8", "damaged asset\n"};
  return {200, "OK", content_type_for(path), std::move(*body)};
}

}  // namespace orlenna::assets
