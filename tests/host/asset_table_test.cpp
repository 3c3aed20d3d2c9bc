// Serving from an asset table: lookup, Brotli decoding, Content-Type, and what is not there.
#include "assets/asset_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "assets/mime_type.hpp"
#include "embed/pack.hpp"

namespace orlenna::assets {
namespace {

// A small table made the way the generator makes one.
class AssetTableTest : public ::testing::Test {
 protected:
  // The long run of one letter makes the page 2034 bytes that compress well, so a blob sent out
  // undecoded could not pass for the page.
  const std::string page = "<!doctype html><title>page</title>" + std::string(2000, 'x');
  const std::string script = "console.log('hi')";
  const std::vector<std::uint8_t> page_blob = embed::brotli_compress(page);
  const std::vector<std::uint8_t> script_blob = embed::brotli_compress(script);
  // Members are initialised in the order of their declaration, so the table must stay below the
  // strings and blobs it is built from.
  const std::array<Asset, 2> table{{
      {"/index.html", page_blob, page.size()},
      {"/js/app.js", script_blob, script.size()},
  }};
};

TEST_F(AssetTableTest, FindsOnlyExactPaths) {
  // Comparing addresses shows that the lookup hands back the table's own entry, not a copy.
  EXPECT_EQ(find_asset(table, "/index.html"), &table[0]);
  EXPECT_EQ(find_asset(table, "/js/app.js"), &table[1]);
  // The empty path finds nothing here although serve answers it with the start page: that mapping
  // belongs to serve, not to the lookup.
  for (const char* absent : {"index.html", "/INDEX.HTML", "/js", "/js/app.js/", "/missing.css", ""}) {
    EXPECT_EQ(find_asset(table, absent), nullptr) << absent;
  }
}

TEST_F(AssetTableTest, ServesDecodedFilesWithTheirContentType) {
  const Reply reply = serve(table, "/index.html");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(reply.body, page);

  const Reply js = serve(table, "/js/app.js");
  EXPECT_EQ(js.status, 200);
  EXPECT_EQ(js.content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(js.body, script);
}

TEST_F(AssetTableTest, TheRootIsTheStartPage) {
  for (const char* root : {"/", ""}) EXPECT_EQ(serve(table, root).body, page) << root;
}

TEST_F(AssetTableTest, PathsOutsideTheTableAre404) {
  // The page refers to files that were never embedded; they must fail cleanly, not come back as the page.
  for (const char* absent : {"/manifest.webmanifest", "/sw.js", "/../assets/icon.png", "/index.html.br"}) {
    const Reply reply = serve(table, absent);
    EXPECT_EQ(reply.status, 404) << absent;
    EXPECT_EQ(reply.content_type, "text/plain; charset=utf-8");
  }
  // With an empty table even the start page is a 404, so serve has no built-in page to fall back
  // on.
  EXPECT_EQ(serve(AssetTable{}, "/index.html").status, 404);
}

TEST_F(AssetTableTest, ADamagedBlobIsAnErrorNotATruncatedFile) {
  std::vector<std::uint8_t> cut(page_blob.begin(), page_blob.begin() + page_blob.size() / 2);
  std::vector<std::uint8_t> garbage(64, 0xAB);
  // The first entry keeps the full size of 2034 but loses half its stream; the last has an intact
  // stream that decodes to 2034 bytes against a recorded 2033.
  const std::array<Asset, 3> damaged{{
      {"/cut.html", cut, page.size()},
      {"/garbage.html", garbage, 100},
      {"/wrong-size.html", page_blob, page.size() - 1},  // the recorded size must match exactly
  }};
  for (const auto& asset : damaged) {
    // decode_asset reports damage as an empty optional, which serve turns into a 500; a 404 would
    // wrongly say that the path is not in the table.
    EXPECT_FALSE(decode_asset(asset).has_value()) << asset.path;
    EXPECT_EQ(serve(damaged, asset.path).status, 500) << asset.path;
  }
}

TEST(ContentType, ComesFromTheExtension) {
  // The count must equal the number of rows: one row too many does not compile, and one too few
  // leaves a pair of null pointers that the loop would still use.
  const std::array<std::pair<const char*, const char*>, 12> cases{{
      {"/index.html", "text/html; charset=utf-8"},
      {"/INDEX.HTML", "text/html; charset=utf-8"},
      {"/a/b/style.css", "text/css; charset=utf-8"},
      {"/engine.mjs", "text/javascript; charset=utf-8"},
      {"/engine.wasm", "application/wasm"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/icons/tempo.svg", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/data.json", "application/json"},
      {"/README", "application/octet-stream"},
      {"/.hidden", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},  // a dot in a folder name is not an extension
  }};
  for (const auto& [path, expected] : cases) EXPECT_EQ(content_type_for(path), expected) << path;
}

}  // namespace
}  // namespace orlenna::assets
