/*
 * Expands the command line's names into the files to analyse, keeping their order and sorting only
 * within each folder. A folder's entries are sorted out by extension, and those passed over are
 * listed with a reason, except hidden ones, which vanish silently. Folders that cannot be read are
 * also counted, and the walk goes on past them where it can.
 */
#include "input_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "orlenna/audio_files.h"

namespace orlenna::cli {

namespace fs = std::filesystem;

namespace {

bool isHidden(const fs::path& p) { return p.filename().string().starts_with('.'); }

}  // namespace

// The extension keeps its dot and is lowered before the lookup, so "Song.MP3" is looked up as
// ".mp3".
bool hasAudioExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(AUDIO_EXTENSIONS.begin(), AUDIO_EXTENSIONS.end(), ext) != AUDIO_EXTENSIONS.end();
}

InputList listInputs(const std::vector<std::string>& names, bool recursive) {
  InputList list;
  for (const std::string& name : names) {
    std::error_code error;
    // A failed directory test also gives false, so a missing name stays in the list and gets its
    // message when it is opened.
    if (!recursive || name == "-" || !fs::is_directory(name, error)) {
      list.files.push_back(name);
      continue;
    }
    std::vector<std::string> found;
    fs::recursive_directory_iterator walk(name, error), end;
    if (error) {
      list.skipped.emplace_back(name, error.message());
      ++list.unreadable;
      continue;
    }
    std::string last = name;
    std::error_code step;
    // A failed increment leaves the iterator at the end, so `step` still holds the error after the
    // loop.
    for (; walk != end; walk.increment(step)) {
      const fs::directory_entry& entry = *walk;
      last = entry.path().string();
      std::error_code ignored;
      const bool folder = entry.is_directory(ignored);
      if (isHidden(entry.path())) {
        // Without this the walk would still descend into the hidden folder.
        if (folder) walk.disable_recursion_pending();
        continue;
      }
      if (folder) {
        // Opened now, so that a folder we may not read is named and passed over rather than
        // ending the walk.
        std::error_code opening;
        fs::directory_iterator probe(entry.path(), opening);
        if (opening) {
          list.skipped.emplace_back(last, opening.message());
          ++list.unreadable;
          walk.disable_recursion_pending();
        }
        continue;
      }
      if (hasAudioExtension(last)) found.push_back(last);
      else list.skipped.emplace_back(last, "skipped, not an audio file");
    }
    if (step) {
      // A failed step ends the walk; name where it stopped.
      list.skipped.emplace_back(last, step.message());
      ++list.unreadable;
    }
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(found.begin(), found.end());
    list.files.insert(list.files.end(), found.begin(), found.end());
  }
  std::stable_sort(list.skipped.begin(), list.skipped.end());
  return list;
}

}  // namespace orlenna::cli
