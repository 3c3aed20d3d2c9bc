// The program's own command line: it opens the window and takes no arguments, but answers --help
// and --version without a display, in the form that man-page generators (help2man) read.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "app_config.hpp"

namespace orlenna {

struct CommandLineAnswer {
  std::string text;
  int exit_status;
  bool is_error;  // the text goes to the standard error stream
};

// The answer to `argv` (the program's name first, as main() has it), or nothing when the window should open.
std::optional<CommandLineAnswer> answer_command_line(const AppConfig& config, std::span<const char* const> argv);

}  // namespace orlenna
