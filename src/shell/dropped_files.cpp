#include "shell/dropped_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace orlenna::shell {
namespace {

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size), info.st_mtim};
}

bool same_time(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string system_message(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

OpenFile::OpenFile(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {}

OpenFile::~OpenFile() { ::close(fd_); }

std::string OpenFile::changed() const {
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return system_message(errno);
  // Deleted, or replaced under its name (by a link, a move or a copy): no name leads to it any more.
  if (now.st_nlink == 0) return "The file is no longer there";
  const FileIdentity was = identity_;
  if (static_cast<std::uint64_t>(now.st_size) != was.size || !same_time(now.st_mtim, was.modified))
    return "The file changed after it was given";
  return {};
}

DroppedFile open_dropped_file(const std::string& path, std::string name) {
  DroppedFile out{std::move(name), nullptr, {}};
  // Non-blocking, so that a pipe does not hold the opening until something writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    out.error = system_message(errno);
    return out;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    out.error = system_message(errno);
  } else if (S_ISDIR(info.st_mode)) {
    out.error = "It is a folder, not an audio file";
  } else if (!S_ISREG(info.st_mode)) {
    out.error = "It is not a regular file";
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    out.file = std::make_shared<const OpenFile>(fd, identity_of(info));
    return out;
  }
  ::close(fd);
  return out;
}

DroppedFile not_lent(std::string name) { return {std::move(name), nullptr, std::string(only_first_lent)}; }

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

std::uint64_t DroppedFiles::expect() {
  latest_.clear();
  return ++expected_;
}

bool DroppedFiles::settle(std::uint64_t batch, std::vector<DroppedFile> files) {
  if (batch != expected_) return false;  // a newer drop came while these were opened
  settled_ = batch;
  latest_.clear();
  for (auto& file : files) {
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
