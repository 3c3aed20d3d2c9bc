// Tables generated at build time by orlenna-embed.
#pragma once

#include "assets/asset.hpp"

namespace orlenna::assets {

// Every file of the built page folder.
AssetTable page_assets();

// The program's icon as PNG images.
AssetTable window_icons();

}  // namespace orlenna::assets
