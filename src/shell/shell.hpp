// The application shell: one window holding the system web view, which shows the embedded page.
// Each platform implements run() in files of its own, named after the toolkit: *_gtk.cpp for GTK
// and WebKitGTK, with shell_gtk.cpp holding run(). Nothing else knows which toolkit is underneath:
// the rules they follow (what the page may load, which files it is lent, how a dying page comes
// back) are in toolkit-free files, built without the toolkit's headers (orlenna_host_core).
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
