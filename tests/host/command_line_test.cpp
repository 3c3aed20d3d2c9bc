// The program answers --help and --version itself, in the form help2man reads, and refuses the rest.
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orlenna {
namespace {

// Puts the program's name in front, as a real argv has it, so a test lists only what a user would
// type after it: answer({"-v"}) passes two strings. The vector is taken by value because it is
// changed here.
std::optional<CommandLineAnswer> answer(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "orlenna-calculator");
  return answer_command_line(app_config, arguments);
}

TEST(CommandLine, NoArgumentsOpensTheWindow) {
  EXPECT_FALSE(answer({}));
  // Goes round the helper, which would add the name. With no element at all, code that skipped the
  // first one unchecked would read past the end.
  EXPECT_FALSE(answer_command_line(app_config, {}));  // a program started with an empty argv
}

TEST(CommandLine, VersionStartsWithNameAndNumber) {
  const auto version = answer({"--version"});
  ASSERT_TRUE(version);
  EXPECT_EQ(version->exit_status, 0);
  EXPECT_FALSE(version->is_error);
  // The newline straight after the version pins the end of the first line, so a suffix behind the
  // number fails.
  EXPECT_TRUE(version->text.starts_with(ORLENNA_PACKAGE_NAME " " ORLENNA_VERSION "\n")) << version->text;
  EXPECT_NE(version->text.find("Copyright (C) quorbit"), std::string::npos);
  EXPECT_NE(version->text.find("License MIT"), std::string::npos);
}

TEST(CommandLine, HelpHasAUsageLineAndEveryOption) {
  for (const char* flag : {"--help", "-h"}) {
    const auto help = answer({flag});
    ASSERT_TRUE(help) << flag;
    EXPECT_EQ(help->exit_status, 0);
    EXPECT_FALSE(help->is_error);
    EXPECT_TRUE(help->text.starts_with("Usage: orlenna-calculator [OPTION]\n")) << help->text;
    EXPECT_NE(help->text.find("\n  -h, --help "), std::string::npos) << help->text;
    EXPECT_NE(help->text.find("\n      --version "), std::string::npos) << help->text;
  }
}

TEST(CommandLine, AnythingElseIsAUsageError) {
  struct Case {
    std::vector<const char*> arguments;
    const char* first_line;
  };
  // A leading dash makes a word an option, and without one it is an argument. The last row shows
  // that a flag must match whole: "--version=2" does not count as "--version".
  const std::array<Case, 4> cases{{
      {{"--verbose"}, "orlenna-calculator: unrecognized option '--verbose'\n"},
      {{"-v"}, "orlenna-calculator: unrecognized option '-v'\n"},
      {{"song.wav"}, "orlenna-calculator: unexpected argument 'song.wav'\n"},
      {{"--version=2"}, "orlenna-calculator: unrecognized option '--version=2'\n"},
  }};
  for (const auto& c : cases) {
    const auto refusal = answer(c.arguments);
    ASSERT_TRUE(refusal) << c.first_line;
    EXPECT_EQ(refusal->exit_status, 2);
    EXPECT_TRUE(refusal->is_error);
    EXPECT_TRUE(refusal->text.starts_with(c.first_line)) << refusal->text;
    EXPECT_NE(refusal->text.find("Try 'orlenna-calculator --help'"), std::string::npos);
  }
}

}  // namespace
}  // namespace orlenna
