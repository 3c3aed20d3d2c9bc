// Turns files into the C++ source of an asset table: each file as one Brotli stream with its
// decoded size beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlenna::embed {

struct PackedFile {
  std::string path;  // "/" followed by the path inside the folder, with "/" between parts
  std::vector<std::uint8_t> stored;
  std::size_t raw_size;
};

// Highest quality: it runs once per build, and the program carries the result for good.
std::vector<std::uint8_t> brotli_compress(std::string_view bytes);

// Every regular file under the folder, in path order so that the generated source is the same
// from one build to the next. Throws std::runtime_error when the folder or a file cannot be read.
std::vector<PackedFile> pack_folder(const std::filesystem::path& folder);

PackedFile pack_file(const std::filesystem::path& file, std::string path_in_table);

// Source of a function `orlenna::assets::AssetTable <function_name>()` returning the files.
void write_table_source(std::ostream& out, std::span<const PackedFile> files, std::string_view function_name);

}  // namespace orlenna::embed
