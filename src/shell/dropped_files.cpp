/*
 * Keeps opened files behind tokens in two lists: settle fills latest_ with the newest drop, list
 * moves its opened files to lent_ and hands out their tokens, and find and release look only in
 * lent_. The order is expect, settle with the number expect returned, then list; a newer expect
 * makes an older settle fail. Free functions open the files, sort request paths into kinds and
 * write the listing as JSON. No lock guards the lists, so calls must not overlap.
 */
#include "shell/dropped_files.hpp"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

namespace orlenna::shell {

DroppedFile open_dropped_file(const std::string& path, std::string name) {
  UserFileOpening opened = openUserFile(path);
  if (!opened.file) return {std::move(name), nullptr, std::move(opened.error)};
  // Shared, so that the copies find gives out use this one OpenFile, which lives until the last of
  // them goes, even after release.
  return {std::move(name), std::make_shared<const OpenFile>(std::move(*opened.file)), {}};
}

DroppedFile not_lent(std::string name) { return {std::move(name), nullptr, std::string(only_first_lent)}; }

std::string random_token() {
  std::random_device source;  // the kernel's random source on Linux, never a seeded sequence
  std::string token;
  for (int word = 0; word < 4; ++word) {
    char hex[9];
    // Eight digits and the terminating zero fill hex. The padding keeps every word at eight
    // digits: 0x1f becomes 0000001f.
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(source()));
    token += hex;
  }
  return token;
}

DroppedFiles::DroppedFiles(std::function<std::string()> make_token) : make_token_(std::move(make_token)) {}

std::uint64_t DroppedFiles::expect() {
  latest_.clear();
  return ++expected_;
}

bool DroppedFiles::settle(std::uint64_t batch, std::vector<DroppedFile> files) {
  if (batch != expected_) return false;  // a newer drop came while these were opened
  settled_ = batch;
  latest_.clear();
  for (auto& file : files) {
    // Position decides, not success: if the first file could not be opened, an opened second one
    // is still let go and listed as not lent. A later file that failed keeps its own error.
    if (!latest_.empty() && file.file != nullptr) file = not_lent(std::move(file.name));
    latest_.push_back({make_token_(), std::move(file)});
  }
  return true;
}

std::vector<LentFile> DroppedFiles::list() {
  std::vector<LentFile> listed;
  for (auto& entry : latest_) {
    if (entry.file.file == nullptr) {
      listed.push_back({{}, entry.file.name, entry.file.error});
      continue;
    }
    listed.push_back({entry.token, entry.file.name, {}});
    lent_.push_back(std::move(entry));
  }
  latest_.clear();
  // The oldest stand in front: with nine entries and a limit of eight, the first is erased.
  // Whoever still holds a copy of it can go on reading.
  if (lent_.size() > max_open) lent_.erase(lent_.begin(), lent_.end() - static_cast<std::ptrdiff_t>(max_open));
  return listed;
}

std::optional<DroppedFile> DroppedFiles::find(std::string_view token) const {
  if (token.empty()) return std::nullopt;
  const auto found =
      std::find_if(lent_.begin(), lent_.end(), [token](const Entry& entry) { return entry.token == token; });
  if (found == lent_.end()) return std::nullopt;
  return found->file;
}

void DroppedFiles::release(std::string_view token) {
  std::erase_if(lent_, [token](const Entry& entry) { return entry.token == token; });
}

DropRequest route_drop_request(std::string_view path) {
  if (path.starts_with(analysis_prefix)) {
    const std::string_view token = path.substr(analysis_prefix.size());
    return token.empty() ? DropRequest{DropRequestKind::not_ours, {}} : DropRequest{DropRequestKind::analysis, token};
  }
  if (!path.starts_with(dropped_prefix)) return {DropRequestKind::not_ours, {}};
  std::string_view rest = path.substr(dropped_prefix.size());
  if (rest.empty()) return {DropRequestKind::listing, {}};
  constexpr std::string_view release_suffix = "/release";
  // Tested before the plain file case, which would otherwise take "abc/release" for a token.
  if (rest.ends_with(release_suffix)) return {DropRequestKind::release, rest.substr(0, rest.size() - release_suffix.size())};
  return {DropRequestKind::file, rest};
}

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

std::string listing_json(const std::vector<LentFile>& files) {
  std::string out = "[";
  for (const auto& file : files) {
    if (out.size() > 1) out += ',';
    out += '{';
    if (file.error.empty()) {
      out += "\"token\":";
      append_json_string(out, file.token);
      out += ',';
    }
    out += "\"name\":";
    append_json_string(out, file.name);
    if (!file.error.empty()) {
      out += ",\"error\":";
      append_json_string(out, file.error);
    }
    out += '}';
  }
  return out + "]";
}

}  // namespace orlenna::shell
