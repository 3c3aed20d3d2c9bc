// The application shell: one window holding the system web view, which shows the embedded page.
// Each platform implements run() in a file of its own (shell_gtk.cpp for GTK and WebKitGTK);
// nothing outside that file knows which toolkit is underneath.
#pragma once

#include <optional>
#include <string>

#include "app_config.hpp"
#include "assets/asset.hpp"

namespace orlenna::shell {

struct RunError {
  std::string description;
};

// Opens the window, serves it `page`, and returns when the window is closed. Every entry of
// `window_icons` is a PNG image of the program's icon, at whichever sizes the build provides.
std::optional<RunError> run(const AppConfig& config, assets::AssetTable page, assets::AssetTable window_icons);

}  // namespace orlenna::shell
