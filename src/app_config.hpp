// What the program is and how its one window looks, fixed when the program is built.
#pragma once

#include <cstdint>
#include <string_view>

#include "build_info.h"

namespace orlenna {

struct Rgba {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t alpha;
};

struct WindowConfig {
  std::string_view label;
  std::string_view title;
  // Path of the first page, relative to the embedded page's origin.
  std::string_view start_path;
  // Sizes in logical pixels; the toolkit scales them on high-density screens.
  int width;
  int height;
  int min_width;
  int min_height;
  bool resizable;
  bool decorated;
  // Painted by the window and the web view before the page's first frame, so nothing flashes white;
  // it is the page's own background colour.
  Rgba background;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  // Also the window class and the desktop entry's name, by which the desktop matches the window to
  // its entry and icon.
  std::string_view identifier;
  // Names the profile folder.
  std::string_view package_name;
  std::string_view description;
  // Who holds the copyright, and the licence the program is under, as About and --version name them.
  std::string_view maker;
  std::string_view licence;
  std::string_view licence_url;
  std::string_view licence_text;  // the whole licence, as About shows it
  WindowConfig main_window;
};

inline constexpr AppConfig app_config{
    .product_name = "Orlenna Calculator",
    .version = ORLENNA_VERSION,
    .identifier = ORLENNA_APP_ID,
    .package_name = ORLENNA_PACKAGE_NAME,
    .description = "Orlenna Calculator — offline music calculator",
    .maker = "quorbit",
    .licence = "MIT",
    .licence_url = "https://opensource.org/licenses/MIT",
    .licence_text = ORLENNA_LICENCE_TEXT,
    .main_window =
        {
            .label = "main",
            .title = "Orlenna Calculator",
            .start_path = "index.html",
            .width = 1200,
            .height = 800,
            .min_width = 880,
            .min_height = 560,
            .resizable = true,
            .decorated = true,
            .background = {242, 235, 219, 255},
        },
};

}  // namespace orlenna
