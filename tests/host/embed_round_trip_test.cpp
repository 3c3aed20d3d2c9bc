// The generator and the program's decoder against each other: what goes into a table comes out unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "assets/asset_table.hpp"
#include "embed/pack.hpp"

namespace orlenna::assets {
// Generated at build time by orlenna-embed from fixtures/page.
AssetTable fixture_assets();
}  // namespace orlenna::assets

namespace orlenna::embed {
namespace {

namespace fs = std::filesystem;

// Binary mode and the stream buffer iterators pass every byte through, white space and line ends
// included; reading with >> would lose them. A file that cannot be opened reads as an empty
// string.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first, so a nested path such as deep/er/data.bin needs one call. The
// stream closes within its statement, so the bytes are on disk when the folder is packed.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

class TempFolder {
 public:
  // The random number keeps test runs at the same time out of each other's folders.
  TempFolder() : path_(fs::temp_directory_path() / ("orlenna-embed-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Every byte value, long runs and noise: what a text-only test would miss.
std::string binary_sample() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  bytes += std::string(5000, '\0');
  // The seed is fixed and the generator's sequence is set by the C++ standard, so each run packs
  // the same 256 + 5000 + 70000 = 75256 bytes and a failure can be repeated.
  std::mt19937 noise(7);
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(noise() & 0xFF));
  return bytes;
}

TEST(EmbedRoundTrip, TheCompiledFixtureTableHoldsEveryFileExactly) {
  const fs::path folder = ORLENNA_FIXTURE_PAGE;
  const auto table = assets::fixture_assets();
  std::size_t files_on_disk = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++files_on_disk;
    // Table keys are the path below the folder with forward slashes and one in front: nested/empty
    // file.txt becomes "/nested/empty file.txt".
    const std::string key = std::string("/").append(entry.path().lexically_relative(folder).generic_string());
    const assets::Asset* asset = assets::find_asset(table, key);
    ASSERT_NE(asset, nullptr) << key;
    EXPECT_EQ(assets::decode_asset(*asset), read(entry.path())) << key;
  }
  // The loop shows that each file on disk is in the table; the equal count shows that the table
  // holds nothing more.
  EXPECT_EQ(table.size(), files_on_disk);
  EXPECT_EQ(assets::serve(table, "/nested/empty file.txt").body, "");
}

TEST(EmbedRoundTrip, PackedFoldersDecodeToTheirFiles) {
  TempFolder temp;
  const std::string binary = binary_sample();
  write(temp.path() / "index.html", "<!doctype html><p>\xE2\x99\xAA</p>");
  write(temp.path() / "deep/er/data.bin", binary);
  write(temp.path() / "empty", "");

  const auto packed = pack_folder(temp.path());
  ASSERT_EQ(packed.size(), 3u);
  EXPECT_EQ(packed[0].path, "/deep/er/data.bin");  // sorted, so builds are reproducible
  EXPECT_EQ(packed[1].path, "/empty");
  EXPECT_EQ(packed[2].path, "/index.html");
  for (const auto& file : packed) {
    // Builds the table entry by hand from the packed file, so this test checks packing and
    // decoding without the generated source in between.
    const assets::Asset asset{file.path, file.stored, file.raw_size};
    // The leading slash has to go: joining a folder with an absolute path would drop the folder
    // and read from the root.
    EXPECT_EQ(assets::decode_asset(asset), read(temp.path() / file.path.substr(1))) << file.path;
  }
  EXPECT_EQ(packed[0].raw_size, binary.size());
}

TEST(EmbedRoundTrip, GeneratedSourceNamesEveryFileAndItsSize) {
  // The second name holds quotes and a backslash, which must be escaped again to be valid in the
  // generated C++. Its size is 0, since the table records the length before compression.
  const std::vector<PackedFile> files{
      {"/index.html", brotli_compress("abc"), 3},
      {"/odd \"name\"\\.txt", brotli_compress(""), 0},
  };
  std::ostringstream source;
  write_table_source(source, files, "some_table");
  const std::string text = source.str();
  EXPECT_NE(text.find("AssetTable some_table()"), std::string::npos);
  // Blobs are numbered by position in the list, so the first file refers to blob_0 and the second
  // to blob_1.
  EXPECT_NE(text.find("{\"/index.html\", blob_0, 3}"), std::string::npos);
  EXPECT_NE(text.find(R"({"/odd \"name\"\\.txt", blob_1, 0})"), std::string::npos);
}

TEST(EmbedRoundTrip, AMissingFolderIsAClearError) {
  EXPECT_THROW(pack_folder("/nonexistent/orlenna/page"), std::runtime_error);
}

}  // namespace
}  // namespace orlenna::embed
