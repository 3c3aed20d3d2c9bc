#include "shell/dropped_files.hpp"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

namespace orlenna::shell {

std::string random_token() {
  std::random_device source;  // the kernel's random source on Linux, never a seeded sequence
  std::string token;
  for (int word = 0; word < 4; ++word) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(source()));
    token += hex;
  }
  return token;
}

DroppedFiles::DroppedFiles(std::function<std::string()> make_token) : make_token_(std::move(make_token)) {}

void DroppedFiles::offer(std::vector<DroppedFile> files) {
  entries_.clear();
  listed_ = false;
  for (auto& file : files) entries_.push_back({make_token_(), std::move(file)});
}

std::vector<LentFile> DroppedFiles::list() {
  std::vector<LentFile> lent;
  if (listed_) return lent;
  listed_ = true;
  for (const auto& entry : entries_) lent.push_back({entry.token, entry.file.name});
  return lent;
}

std::optional<std::string> DroppedFiles::take(std::string_view token) {
  // Unlisted tokens stay closed, so that only the page's own listing leads to a file.
  if (!listed_ || token.empty()) return std::nullopt;
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [token](const Entry& entry) { return entry.token == token; });
  if (found == entries_.end()) return std::nullopt;
  std::string path = std::move(found->file.path);
  entries_.erase(found);
  return path;
}

DropRequest route_drop_request(std::string_view path) {
  if (!path.starts_with(dropped_prefix)) return {DropRequestKind::not_ours, {}};
  const std::string_view rest = path.substr(dropped_prefix.size());
  if (rest.empty()) return {DropRequestKind::listing, {}};
  return {DropRequestKind::file, rest};
}

namespace {

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;  // UTF-8 passes through as it is
    }
  }
  out += '"';
}

}  // namespace

std::string listing_json(const std::vector<LentFile>& files) {
  std::string out = "[";
  for (const auto& file : files) {
    if (out.size() > 1) out += ',';
    out += "{\"token\":";
    append_json_string(out, file.token);
    out += ",\"name\":";
    append_json_string(out, file.name);
    out += '}';
  }
  return out + "]";
}

}  // namespace orlenna::shell
