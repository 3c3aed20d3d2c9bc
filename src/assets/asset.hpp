// One file of the embedded page as the build stored it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orlenna::assets {

struct Asset {
  // Absolute path inside the page folder, beginning with "/".
  std::string_view path;
  // The file as one Brotli stream.
  std::span<const std::uint8_t> stored;
  // Brotli's one-shot decoder writes into a buffer it cannot grow, so the size is kept beside the blob.
  std::size_t decoded_size;
};

using AssetTable = std::span<const Asset>;

}  // namespace orlenna::assets
