// The page reaches only what the user gave it, through tokens it was given, and every read goes
// through the file as it was opened when it arrived.
#include "shell/dropped_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace orlenna::shell {
namespace {

namespace fs = std::filesystem;

// The lambda keeps its own counter, so each DroppedFiles made here hands out t1, t2 and so on from
// the start. That lets a test name a token before it has been given out.
DroppedFiles numbered_tokens() {
  return DroppedFiles([n = 0]() mutable { return std::string("t").append(std::to_string(++n)); });
}

// A folder of its own for each test, removed afterwards.
class Scratch {
 public:
  // mkdtemp writes the folder's final name over the six X's, so it needs a writable buffer. It
  // returns a pointer into that buffer, and folder_ copies the text before the string goes away.
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "orlenna-dropped-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(folder_); }
  // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
  // file. The text is therefore on disk before the caller opens the path; a stream still open
  // could leave the file looking empty.
  std::string write(const std::string& name, const std::string& text) const {
    const auto path = folder_ / name;
    std::ofstream(path) << text;
    return path.string();
  }
  fs::path path(const std::string& name) const { return folder_ / name; }

 private:
  fs::path folder_;
};

// pread takes its own offset and leaves the descriptor's position alone, so reading the same file
// twice gives the same text both times. A short read trims the string to what came, and a failed
// one gives an empty string.
std::string read_all(const OpenFile& file) {
  std::string text(file.size(), '\0');
  const ssize_t got = ::pread(file.fd(), text.data(), text.size(), 0);
  text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return text;
}

DroppedFile opened(const Scratch& scratch, const std::string& name, const std::string& text) {
  return open_dropped_file(scratch.write(name, text), name);
}

TEST(DroppedFiles, ListedFilesAreReadThroughTheirTokensUntilGivenBack) {
  Scratch scratch;
  auto files = numbered_tokens();
  // A drop takes three steps: expect() announces it and returns a ticket, settle() brings the
  // files under that ticket, and list() gives out the tokens that find() accepts.
  files.settle(files.expect(), {opened(scratch, "a.wav", "aaa")});
  const auto a = files.list();
  files.settle(files.expect(), {opened(scratch, "b.wav", "bbbb")});
  const auto b = files.list();
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  for (int read = 0; read < 2; ++read) {
    const auto found = files.find(b[0].token);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "b.wav");
    EXPECT_EQ(read_all(*found->file), "bbbb");
  }
  EXPECT_TRUE(files.list().empty()) << "a drop is listed once";
  files.release(a[0].token);
  EXPECT_FALSE(files.find(a[0].token));
  // Giving back one token must leave the files lent under other tokens alone.
  EXPECT_TRUE(files.find(b[0].token));
}

// The page analyses a drop's first file, and may still play the one it showed before: a drop of
// more files than are kept open pushes out neither.
TEST(DroppedFiles, ADropOfManyFilesLendsItsFirstAndNamesTheRest) {
  Scratch scratch;
  auto files = numbered_tokens();
  files.settle(files.expect(), {opened(scratch, "shown.wav", "shown")});
  const std::string shown = files.list().at(0).token;
  std::vector<DroppedFile> drop;
  // Two files more than may stay open: if every file of the drop took a place, the one lent before
  // it, being the oldest, would be pushed out and the last check on it would fail.
  for (std::size_t i = 0; i < DroppedFiles::max_open + 2; ++i) {
    const std::string name = "multi" + std::to_string(i) + ".wav";
    drop.push_back(opened(scratch, name, name));
  }
  files.settle(files.expect(), std::move(drop));
  const auto lent = files.list();
  ASSERT_EQ(lent.size(), DroppedFiles::max_open + 2);
  EXPECT_EQ(lent[0].name, "multi0.wav");
  EXPECT_EQ(lent[0].error, "");
  const auto first = files.find(lent[0].token);
  ASSERT_TRUE(first);
  EXPECT_EQ(read_all(*first->file), "multi0.wav");
  for (std::size_t i = 1; i < lent.size(); ++i) {
    EXPECT_EQ(lent[i].name, "multi" + std::to_string(i) + ".wav");
    EXPECT_EQ(lent[i].token, "") << "only the first file is lent";
    EXPECT_EQ(lent[i].error, only_first_lent);
  }
  EXPECT_TRUE(files.find(shown)) << "the file of the result still shown";
  // With an empty token the listing leaves the key out altogether, so the page sees a name and a
  // reason but nothing it could ask for.
  EXPECT_EQ(listing_json({lent[1]}), R"([{"name":"multi1.wav","error":"Only the first file of a drop is analysed"}])");
}

TEST(DroppedFiles, NothingButAListedTokenOpensAFile) {
  Scratch scratch;
  auto files = numbered_tokens();
  EXPECT_TRUE(files.list().empty()) << "nothing dropped yet";
  const std::string path = scratch.write("a.wav", "aaa");
  files.settle(files.expect(), {open_dropped_file(path, "a.wav")});
  // The numbered tokens make t1 certain to be the next one, so this guess is right and still finds
  // nothing: a settled file cannot be reached before list() has lent it.
  EXPECT_FALSE(files.find("t1")) << "a token the page guessed before listing";
  const auto lent = files.list();
  // By now t1 is valid, and each of these comes near it or near the file: the empty token, the
  // next number, the real path, the shown name, a path around the token and its other case. Only
  // an exact match may find the file.
  for (const std::string& asked : {std::string(), std::string("t2"), path, std::string("a.wav"), std::string("../t1"),
                                  std::string("T1")})
    EXPECT_FALSE(files.find(asked)) << asked;
  EXPECT_TRUE(files.find(lent[0].token));
}

TEST(DroppedFiles, ListingWaitsForTheLatestDropAndANewDropWithdrawsAnUnlistedOne) {
  Scratch scratch;
  auto files = numbered_tokens();
  // Two drops are announced before either has its files, so the first ticket is out of date when
  // it is settled. Its a.wav must neither end the waiting nor turn up in the listing, which holds
  // b.wav alone.
  const auto first = files.expect();
  EXPECT_TRUE(files.waiting());
  const auto second = files.expect();
  files.settle(first, {opened(scratch, "a.wav", "a")});
  EXPECT_TRUE(files.waiting()) << "the older drop's files came too late";
  files.settle(second, {opened(scratch, "b.wav", "b")});
  EXPECT_FALSE(files.waiting());
  const auto lent = files.list();
  ASSERT_EQ(lent.size(), 1u);
  EXPECT_EQ(lent[0].name, "b.wav");

  files.settle(files.expect(), {opened(scratch, "c.wav", "c")});
  // A drop that brings no files still replaces the unlisted one before it.
  files.settle(files.expect(), {});
  EXPECT_TRUE(files.list().empty()) << "c.wav was withdrawn unlisted";
  EXPECT_TRUE(files.find(lent[0].token)) << "a lent file stays until given back";
}

TEST(DroppedFiles, OnlyTheLatestLentFilesStayOpen) {
  Scratch scratch;
  auto files = numbered_tokens();
  std::vector<std::string> tokens;
  // Each file is lent in a drop of its own and never given back, so only the limit can close it.
  // Two more than the limit means that the two oldest, 0 and 1, are gone and number 2 is the
  // oldest still open.
  for (std::size_t i = 0; i < DroppedFiles::max_open + 2; ++i) {
    files.settle(files.expect(), {opened(scratch, std::string("f").append(std::to_string(i)), "x")});
    tokens.push_back(files.list().at(0).token);
  }
  EXPECT_FALSE(files.find(tokens[0]));
  EXPECT_FALSE(files.find(tokens[1]));
  EXPECT_TRUE(files.find(tokens[2]));
  EXPECT_TRUE(files.find(tokens.back()));
}

TEST(OpenDroppedFile, RefusesWhatIsNotAReadableRegularFile) {
  Scratch scratch;
  fs::create_directory(scratch.path("folder"));
  ASSERT_EQ(mkfifo(scratch.path("pipe").c_str(), 0600), 0);
  const std::string locked = scratch.write("locked.wav", "x");
  // The mode is taken away only after writing, since it binds the file's owner too. The folder can
  // still be cleared afterwards, because deleting a file needs rights on its folder, not on the
  // file.
  chmod(locked.c_str(), 0);
  struct Case {
    std::string path;
    const char* error;
  };
  std::vector<Case> cases = {{scratch.path("folder"), "It is a folder, not an audio file"},
                             {scratch.path("pipe"), "It is not a regular file (a pipe)"},  // and no wait for a writer
                             {scratch.path("missing.wav"), "No such file or directory"}};
  if (geteuid() != 0) cases.push_back({locked, "Permission denied"});  // root reads anything
  for (const auto& c : cases) {
    // The name passed in differs from the last part of each path, which shows that a refusal
    // carries the caller's name and not one taken from the path.
    const DroppedFile got = open_dropped_file(c.path, "name");
    EXPECT_EQ(got.file, nullptr) << c.path;
    EXPECT_EQ(got.error, c.error) << c.path;
    EXPECT_EQ(got.name, "name");
  }
  auto files = numbered_tokens();
  // A refused file goes through settling and listing like any other, so that the page can tell the
  // user why it was not taken.
  files.settle(files.expect(), {open_dropped_file(scratch.path("folder"), "folder")});
  const auto lent = files.list();
  ASSERT_EQ(lent.size(), 1u);
  EXPECT_EQ(lent[0].token, "") << "a refused file gets no token";
  EXPECT_EQ(lent[0].error, "It is a folder, not an audio file");
}

TEST(OpenDroppedFile, ReadsTheFileAsOpenedAndSaysWhenItWentOrChanged) {
  Scratch scratch;
  const std::string other = scratch.write("other.wav", "other contents");
  const std::string path = scratch.write("song.wav", "song");
  const DroppedFile song = open_dropped_file(path, "song.wav");
  ASSERT_TRUE(song.file);
  // Empty text means unchanged. This is the starting point against which the messages below count.
  EXPECT_EQ(song.file->changed(), "");

  // Swapped for a link to another file: the open file is still the song, and says it lost its name.
  fs::remove(path);
  fs::create_symlink(other, path);
  EXPECT_EQ(read_all(*song.file), "song");
  EXPECT_EQ(song.file->changed(), "The file is no longer there");

  const std::string grown = scratch.write("grown.wav", "short");
  const DroppedFile written = open_dropped_file(grown, "grown.wav");
  // The stream closes within this statement, so the file has grown from 5 to 16 bytes by the time
  // changed() looks.
  std::ofstream(grown, std::ios::app) << " and longer";
  EXPECT_EQ(written.file->changed(), "The file changed after it was given");
}

TEST(DroppedFiles, RandomTokensAreLongAndDistinct) {
  std::set<std::string> seen;
  // The set drops repeats, so it reaches 1000 entries only if no token came twice. Each token is
  // 32 lowercase hex digits, which is room for 128 bits.
  for (int i = 0; i < 1000; ++i) {
    const std::string token = random_token();
    ASSERT_EQ(token.size(), 32u);
    ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(DroppedFiles, RequestsUnderTheDroppedAndAnalysisFolders) {
  struct Case {
    const char* path;
    DropRequestKind kind;
    const char* token;
  };
  // The two folders differ when no token follows: "/dropped/" asks for the listing, while
  // "/analysis/" means nothing. A prefix counts only at the start of the path and with its closing
  // slash, and "/release" is cut off before the token is taken.
  for (const Case& c : {Case{"/dropped/", DropRequestKind::listing, ""},
                        Case{"/dropped/abc123", DropRequestKind::file, "abc123"},
                        Case{"/dropped/abc123/release", DropRequestKind::release, "abc123"},
                        Case{"/analysis/abc123", DropRequestKind::analysis, "abc123"},
                        Case{"/analysis/", DropRequestKind::not_ours, ""},
                        Case{"/dropped", DropRequestKind::not_ours, ""},
                        Case{"/index.html", DropRequestKind::not_ours, ""},
                        Case{"/x/dropped/abc", DropRequestKind::not_ours, ""}}) {
    const auto asked = route_drop_request(c.path);
    EXPECT_EQ(asked.kind, c.kind) << c.path;
    EXPECT_EQ(asked.token, c.token) << c.path;
  }
}

TEST(DroppedFiles, ListingIsJsonWhateverTheNames) {
  EXPECT_EQ(listing_json({}), "[]");
  EXPECT_EQ(listing_json({{"t1", "plain.wav", ""},
                          {"t2", "Säge \"live\" \\ 1.wav", ""},
                          {"t3", "line\nbreak\t.wav", ""},
                          {"", "Samples", "It is a folder, not an audio file"}}),
            R"([{"token":"t1","name":"plain.wav"},)"
            R"({"token":"t2","name":"Säge \"live\" \\ 1.wav"},)"
            R"({"token":"t3","name":"line\u000abreak\u0009.wav"},)"
            R"({"name":"Samples","error":"It is a folder, not an audio file"}])");
}

}  // namespace
}  // namespace orlenna::shell
