// Files dropped on the window from other programs, lent to the page. The web view gives a page no
// access to dropped files, so the shell keeps the paths itself and hands the page only opaque
// tokens: the page can read what the user dropped, once, and can never name a path of its own.
// Kept apart from the toolkit so that the tests can reach every rule.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlenna::shell {

struct DroppedFile {
  std::string path;  // where the file is; never shown to the page
  std::string name;  // what the page may call it, in UTF-8
};

struct LentFile {
  std::string token;
  std::string name;
};

// 32 hex digits from the system's random source: a token the page cannot guess.
std::string random_token();

class DroppedFiles {
 public:
  explicit DroppedFiles(std::function<std::string()> make_token = random_token);

  // A new drop replaces the last one entirely, read or not: only the latest drop is ever readable.
  void offer(std::vector<DroppedFile> files);

  // The latest drop's files as tokens, handed out once: a second listing before the next drop is empty.
  std::vector<LentFile> list();

  // The path behind a listed token, once.
  std::optional<std::string> take(std::string_view token);

 private:
  struct Entry {
    std::string token;
    DroppedFile file;
  };
  std::function<std::string()> make_token_;
  std::vector<Entry> entries_;
  bool listed_ = false;
};

// Where the page asks for them: "/dropped/" lists the latest drop, "/dropped/<token>" reads one file.
inline constexpr std::string_view dropped_prefix = "/dropped/";
enum class DropRequestKind { not_ours, listing, file };
struct DropRequest {
  DropRequestKind kind;
  std::string_view token;  // for `file`
};
DropRequest route_drop_request(std::string_view path);

// The listing as the page reads it: [{"token":"…","name":"…"},…]
std::string listing_json(const std::vector<LentFile>& files);

}  // namespace orlenna::shell
