// The real shell on the probe page instead of the calculator.
#include <cstdio>

#include "app_config.hpp"
#include "assets/asset.hpp"
#include "shell/shell.hpp"

namespace orlenna::assets {
AssetTable probe_assets();
}

int main() {
  const auto error = orlenna::shell::run(orlenna::app_config, orlenna::assets::probe_assets(), {});
  if (!error) return 0;
  std::fprintf(stderr, "error while running the probe: %s\n", error->description.c_str());
  return 1;
}
