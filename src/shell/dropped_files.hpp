// Files the user dropped on the window or picked in the file chooser, lent to the page. The web
// view gives a page no access to dropped files, so the shell keeps them itself and hands the page
// only opaque tokens: the page can read and have analysed what the user gave it, and can never name
// a path of its own.
//
// Each file is opened and checked once, when it arrives, and from then on read only through that
// descriptor: the path is never looked up again, so a file swapped for a link to another one after
// the drop cannot lead anywhere else. Kept apart from the toolkit so that the tests reach every rule.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlenna/user_file.h"

namespace orlenna::shell {

// A regular file open for reading (the decoding layer's, opened and checked the one way every part
// of the program opens a user's file). Thread-safe: reads use positioned I/O, never a shared
// offset. changed() says, for the user, what became of it since: deleted or replaced (no name
// left for it), or written to.
using OpenFile = orlenna::UserFile;

// One file of a drop or a choice: opened, or the reason it could not be.
struct DroppedFile {
  std::string name;                       // what the page may call it, in UTF-8
  std::shared_ptr<const OpenFile> file;   // null when it could not be opened
  std::string error;                      // set exactly when `file` is null
};

// Opens and checks `path` (blocks on the file system: call it off the window's thread). A folder,
// a pipe, a device or an unreadable file gives an error instead of a file; opening never waits for
// a pipe's writer.
DroppedFile open_dropped_file(const std::string& path, std::string name);

// What the page receives of one file: a token to ask for it by, or why there is none.
struct LentFile {
  std::string token;  // empty when `error` is set
  std::string name;
  std::string error;
};

// 32 hex digits from the system's random source: a token the page cannot guess.
std::string random_token();

// The page analyses the first file of a drop or a choice and never asks for the others, so only the
// first is lent (and opened at all); the others are listed by name with this for the reason. A drop
// of any number of files thus never pushes out its own first file, nor the file of the result the
// page still shows.
inline constexpr std::string_view only_first_lent = "Only the first file of a drop is analysed";
DroppedFile not_lent(std::string name);

class DroppedFiles {
 public:
  // Lent files kept open at most; the oldest goes first. The page releases files it is done with,
  // so this only bounds what a careless page could hold.
  static constexpr std::size_t max_open = 8;

  explicit DroppedFiles(std::function<std::string()> make_token = random_token);

  // A drop or a choice arrived and its files are being opened: the page's listing waits for
  // `settle` with the number returned. Withdraws the files of any drop not yet listed.
  std::uint64_t expect();
  // The opened files of drop `batch`; ignored (files closed, false) when a newer drop is expected.
  // Any but the first are closed and listed as not lent.
  bool settle(std::uint64_t batch, std::vector<DroppedFile> files);
  // True while the latest drop's files are still being opened.
  bool waiting() const { return settled_ != expected_; }

  // The latest drop's files as tokens, handed out once: a second listing before the next drop is
  // empty. Only listed tokens ever open a file.
  std::vector<LentFile> list();

  // The file behind a listed token, for as often as the page reads it; nothing for anything else.
  std::optional<DroppedFile> find(std::string_view token) const;

  // The page is done with the file: its token opens nothing from now on.
  void release(std::string_view token);

 private:
  struct Entry {
    std::string token;
    DroppedFile file;
  };
  std::function<std::string()> make_token_;
  std::vector<Entry> latest_;  // the latest drop, not yet listed
  std::vector<Entry> lent_;    // listed files, oldest first
  std::uint64_t expected_ = 0;
  std::uint64_t settled_ = 0;
};

// Where the page asks for them:
//   "/dropped/"                  lists the latest drop
//   "/dropped/<token>"           reads one file (byte ranges allowed)
//   "/dropped/<token>/release"   gives it back
//   "/analysis/<token>"          the file's tempo and overview, analysed by the program
inline constexpr std::string_view dropped_prefix = "/dropped/";
inline constexpr std::string_view analysis_prefix = "/analysis/";
enum class DropRequestKind { not_ours, listing, file, release, analysis };
struct DropRequest {
  DropRequestKind kind;
  std::string_view token;  // for all but `listing` and `not_ours`
};
DropRequest route_drop_request(std::string_view path);

// The listing as the page reads it: [{"token":"…","name":"…"},{"name":"…","error":"…"},…]
std::string listing_json(const std::vector<LentFile>& files);

// `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace orlenna::shell
