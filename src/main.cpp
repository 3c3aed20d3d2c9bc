// Orlenna Calculator: a window that shows the calculator page compiled into the program.
#include <cstdio>
#include <span>

#include "app_config.hpp"
#include "assets/embedded_tables.hpp"
#include "command_line.hpp"
#include "shell/shell.hpp"

int main(int argc, char** argv) {
  // Answered before the shell starts, so these options open no window. fputs prints a "%" in a
  // quoted argument as it stands, where printf would read it as a format.
  if (const auto answer = orlenna::answer_command_line(orlenna::app_config, std::span(argv, argc))) {
    std::fputs(answer->text.c_str(), answer->is_error ? stderr : stdout);
    return answer->exit_status;
  }
  const auto error =
      orlenna::shell::run(orlenna::app_config, orlenna::assets::page_assets(), orlenna::assets::window_icons());
  // No error from run means exit status 0; otherwise its description goes to standard error.
  if (!error) return 0;
  std::fprintf(stderr, "error while running Orlenna Calculator: %s\n", error->description.c_str());
  return 1;
}
