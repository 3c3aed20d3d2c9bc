// Orlenna Calculator: a window that shows the calculator page compiled into the program.
#include <cstdio>

#include "app_config.hpp"
#include "assets/embedded_tables.hpp"
#include "shell/shell.hpp"

int main() {
  const auto error =
      orlenna::shell::run(orlenna::app_config, orlenna::assets::page_assets(), orlenna::assets::window_icons());
  if (!error) return 0;
  std::fprintf(stderr, "error while running Orlenna Calculator: %s\n", error->description.c_str());
  return 1;
}
