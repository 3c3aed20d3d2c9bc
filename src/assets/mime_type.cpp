/*
 * Derives a Content-Type from the last part of a path by looking its lower-cased extension up in a
 * fixed table. The views returned refer to string literals, so they stay valid for the whole run.
 */
#include "assets/mime_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace orlenna::assets {
namespace {

// Keys are lower case because the extension is lowered before the search. The size must match the
// rows: a spare element would have an empty key and match a name ending in a dot.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> by_extension{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"wasm", "application/wasm"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"wav", "audio/wav"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  // Cutting at the last slash first keeps a dot in a folder name from counting: "/v1.2/readme" has
  // no extension.
  const auto name = path.substr(path.find_last_of('/') + 1);  // npos + 1 == 0: the whole path
  const auto dot = name.find_last_of('.');
  // A name whose only dot comes first, such as ".profile", counts as having no extension.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string extension(name.substr(dot + 1));
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 127 can have.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto hit = std::ranges::find(by_extension, extension, &std::pair<std::string_view, std::string_view>::first);
  return hit == by_extension.end() ? "application/octet-stream" : hit->second;
}

}  // namespace orlenna::assets
