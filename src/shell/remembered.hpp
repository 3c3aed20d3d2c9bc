// What the desktop program keeps between runs beside the page's own settings: the window's size and
// whether it was maximised, and the folder the file chooser last took a file from. One small JSON
// file in the profile folder. Kept apart from the toolkit so that the tests reach every rule.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "app_config.hpp"

namespace orlenna::shell {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct Remembered {
  std::optional<WindowSize> size;  // the size it had when it was last not maximised
  bool maximised = false;
  std::string chooser_folder;  // empty: none yet
};

// The file's name inside the profile folder.
inline constexpr char remembered_file_name[] = "window.json";

// What the file says. A missing, unreadable or damaged file, or a value of the wrong kind, gives
// what nothing remembered gives: the window opens as it does the first time.
Remembered read_remembered(const std::string& path);

// Writes through a file beside it that then takes its place, so a crash leaves the old or the new
// file whole. False when it could not be written (the program then simply forgets).
bool write_remembered(const std::string& path, const Remembered& remembered);

// The size to open the window at: the remembered one, or else the configured one; cut down to the
// work area of the monitor that shows most of it (a larger monitor that was there last time may be
// gone), but never below the window's minimum.
WindowSize size_to_open(const Remembered& remembered, const WindowConfig& window, std::span<const WindowSize> monitors);

}  // namespace orlenna::shell
