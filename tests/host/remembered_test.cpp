// The window opens at the size it had last time, within what the screens can show, and a damaged
// or odd file gives the first run's window rather than anything strange.
#include "shell/remembered.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace orlenna::shell {
namespace {

namespace fs = std::filesystem;

class RememberedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orlenna-remembered-XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = (folder_ / remembered_file_name).string();
  }
  void TearDown() override { fs::remove_all(folder_); }
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  fs::path folder_;
  std::string path_;
};

TEST_F(RememberedFile, WhatIsWrittenIsReadBack) {
  const Remembered kept{WindowSize{1013, 677}, true, "/home/someone/Music/Sets"};
  ASSERT_TRUE(write_remembered(path_, kept));
  const Remembered read = read_remembered(path_);
  EXPECT_EQ(read.size, kept.size);
  EXPECT_TRUE(read.maximised);
  EXPECT_EQ(read.chooser_folder, kept.chooser_folder);
  EXPECT_FALSE(fs::exists(path_ + ".new")) << "the file beside it took its place";
}

TEST_F(RememberedFile, NothingOrNonsenseIsTheFirstRun) {
  const std::array<const char*, 10> files{
      "",
      "not json",
      "[1200, 800]",
      R"({"width": "1200", "height": 800})",
      R"({"width": 1200})",
      R"({"width": 0, "height": 800})",
      R"({"width": -5, "height": 800})",
      R"({"width": 1200.5, "height": 800})",
      R"({"width": 99999999999, "height": 800})",
      R"({"width": 1e400, "height": 800})",
  };
  EXPECT_FALSE(read_remembered(path_).size) << "no file at all";
  for (const char* text : files) {
    write(text);
    const Remembered read = read_remembered(path_);
    EXPECT_FALSE(read.size) << text;
    EXPECT_FALSE(read.maximised) << text;
    EXPECT_EQ(read.chooser_folder, "") << text;
  }
  // Each field stands on its own: a bad one does not take the good ones with it.
  write(R"({"width": 1000, "height": 700, "maximised": "yes", "chooserFolder": 7})");
  const Remembered partly = read_remembered(path_);
  EXPECT_EQ(partly.size, (WindowSize{1000, 700}));
  EXPECT_FALSE(partly.maximised);
  EXPECT_EQ(partly.chooser_folder, "");
}

TEST_F(RememberedFile, AFolderNameThatIsNotUtf8IsForgottenNotTheRest) {
  ASSERT_TRUE(write_remembered(path_, {WindowSize{900, 600}, false, "/home/\xff\xfe"}));
  const Remembered read = read_remembered(path_);
  EXPECT_EQ(read.size, (WindowSize{900, 600}));
  EXPECT_EQ(read.chooser_folder, "");
}

TEST_F(RememberedFile, AFolderThatCannotBeWrittenIsAFailureNotACrash) {
  EXPECT_FALSE(write_remembered((folder_ / "missing" / remembered_file_name).string(), {}));
}

TEST(SizeToOpen, RememberedWithinTheScreensAndTheMinimum) {
  const WindowConfig& window = app_config.main_window;  // 1200 x 800, at least 880 x 560
  const std::vector<WindowSize> laptop{{1366, 741}};
  const std::vector<WindowSize> two{{1920, 1050}, {1280, 1000}};
  const struct {
    std::optional<WindowSize> remembered;
    std::vector<WindowSize> monitors;
    WindowSize opened;
  } cases[] = {
      {std::nullopt, laptop, {1200, 741}},  // the first run, on a screen lower than 800
      {std::nullopt, two, {1200, 800}},
      {std::nullopt, {}, {1200, 800}},  // no monitor known: as configured
      {WindowSize{1013, 677}, laptop, {1013, 677}},
      {WindowSize{700, 400}, laptop, {880, 560}},     // smaller than the minimum
      {WindowSize{3840, 2100}, laptop, {1366, 741}},  // from a larger screen that is gone
      {WindowSize{1800, 1000}, two, {1800, 1000}},    // fits the first
      {WindowSize{2000, 1040}, two, {1920, 1040}},    // the first shows more of it than the second
      {WindowSize{3000, 3000}, two, {1920, 1050}},
      {WindowSize{1000, 700}, {{800, 500}}, {880, 560}},  // the minimum wins over a tiny screen
  };
  for (const auto& c : cases) {
    const WindowSize opened = size_to_open({c.remembered, false, ""}, window, c.monitors);
    EXPECT_EQ(opened, c.opened) << (c.remembered ? c.remembered->width : 0) << " x "
                                << (c.remembered ? c.remembered->height : 0) << " -> " << opened.width << " x "
                                << opened.height;
  }
}

}  // namespace
}  // namespace orlenna::shell
