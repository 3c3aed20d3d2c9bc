/*
 * Keeps the window's size, its maximised state and the chooser's folder in a JSON file, and fits
 * the remembered size to the monitors. Reading reports no failure: what is missing or malformed
 * leaves its default in place. Writing fills a second file that then replaces the first, so a
 * failed write leaves the earlier one as it was.
 */
#include "shell/remembered.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace orlenna::shell {
namespace {

using nlohmann::json;

// A window dimension as the file may hold it: a whole, positive number of a sane size.
std::optional<int> dimension(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // Taken as long long so that the range is checked before the value is narrowed to int.
  const auto pixels = value.get<long long>();
  if (pixels <= 0 || pixels > 100000) return std::nullopt;
  return static_cast<int>(pixels);
}

}  // namespace

Remembered read_remembered(const std::string& path) {
  Remembered remembered;
  std::ifstream in(path, std::ios::binary);
  if (!in) return remembered;
  std::stringstream text;
  text << in.rdbuf();
  // With false, malformed text gives a discarded value instead of an exception, and that is not an
  // object.
  const json saved = json::parse(text.str(), nullptr, false);
  if (!saved.is_object()) return remembered;
  const auto width = dimension(saved.value("width", json()));
  const auto height = dimension(saved.value("height", json()));
  // Both or neither: a width of 800 with a height of 0 leaves the size unset.
  if (width && height) remembered.size = WindowSize{*width, *height};
  if (const auto maximised = saved.value("maximised", json()); maximised.is_boolean())
    remembered.maximised = maximised.get<bool>();
  if (const auto folder = saved.value("chooserFolder", json()); folder.is_string())
    remembered.chooser_folder = folder.get<std::string>();
  return remembered;
}

bool write_remembered(const std::string& path, const Remembered& remembered) {
  json saved = json::object();
  if (remembered.size) {
    saved["width"] = remembered.size->width;
    saved["height"] = remembered.size->height;
  }
  saved["maximised"] = remembered.maximised;
  if (!remembered.chooser_folder.empty()) saved["chooserFolder"] = remembered.chooser_folder;
  std::string text;
  try {
    text = saved.dump();
  } catch (const json::type_error&) {
    // A folder whose name is not UTF-8 has no place in JSON: the chooser starts in Music again.
    saved.erase("chooserFolder");
    text = saved.dump();
  }
  const std::string partial = path + ".new";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    // Flushed before the check, so that a full disk shows here and not after the rename.
    out.flush();
    if (!out) {
      std::remove(partial.c_str());
      return false;
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

// For 1600x1200 on monitors of 1920x1080 and 1280x1024, the fitted sizes are 1600x1080 and
// 1280x1024, and the first wins by area. Without monitors the size is not cut.
WindowSize size_to_open(const Remembered& remembered, const WindowConfig& window, std::span<const WindowSize> monitors) {
  WindowSize size = remembered.size.value_or(WindowSize{window.width, window.height});
  // Cut down to the monitor that shows most of it.
  std::optional<WindowSize> best;
  for (const WindowSize& monitor : monitors) {
    const WindowSize fitted{std::min(size.width, monitor.width), std::min(size.height, monitor.height)};
    // 1LL keeps the area out of int, which 100000 by 100000 would overflow.
    if (!best || 1LL * fitted.width * fitted.height > 1LL * best->width * best->height) best = fitted;
  }
  if (best) size = *best;
  // Applied last, so the minimum wins even over a smaller monitor.
  size.width = std::max(size.width, window.min_width);
  size.height = std::max(size.height, window.min_height);
  return size;
}

}  // namespace orlenna::shell
