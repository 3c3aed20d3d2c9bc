/*
 * Decides from the first argument whether the program prints something and exits or goes on to
 * open its window. The texts are built from the AppConfig passed in, and nothing is printed here:
 * the caller gets the text, the exit status and the stream to use.
 */
#include "command_line.hpp"

#include <string_view>

namespace orlenna {
namespace {

// GNU's convention for a command line the program does not understand.
constexpr int usage_error = 2;

// The package name fills both the usage line and the folder paths, so those follow the
// configuration; the list of tools and options is fixed text and has to be kept in step by hand.
std::string help_text(const AppConfig& config) {
  const std::string name(config.package_name);
  return "Usage: " + name + " [OPTION]\n" +
         "Opens the " + std::string(config.product_name) +
         " window: seven tools that turn a tempo, a pitch\n"
         "or a key into the numbers music work needs (Tempo with tap tempo and tempo\n"
         "detection from an audio file, Rhythm, Space, Pitch, Temperament, Overtones,\n"
         "Harmony). It needs no network. When the calculator is already running, its\n"
         "window comes to the front instead and no second one opens.\n"
         "\n"
         "Options:\n"
         "  -h, --help     display this help and exit\n"
         "      --version  output version information and exit\n"
         "\n"
         "Environment:\n"
         "  ORLENNA_TRACE_LOAD=1  trace each step of loading the page on standard error\n"
         "\n"
         "Files:\n"
         "  ~/.local/share/" + name + "/  the settings, saved after every change\n"
         "  ~/.cache/" + name + "/        the web view's cache\n"
         "The folders are under $XDG_DATA_HOME and $XDG_CACHE_HOME when these are set.\n"
         "Deleting the first one starts the calculator afresh.\n"
         "\n"
         "See also orlenna-bpm(1), the tempo detector on the command line.\n";
}

std::string version_text(const AppConfig& config) {
  return std::string(config.package_name) + " " + std::string(config.version) + "\n" +
         "Copyright (C) " + std::string(config.maker) + "\n" +
         "License " + std::string(config.licence) + ": <" + std::string(config.licence_url) +
         ">.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace

std::optional<CommandLineAnswer> answer_command_line(const AppConfig& config, std::span<const char* const> argv) {
  // Also covers an empty argv, which subspan(1) below could not take.
  if (argv.size() < 2) return std::nullopt;
  const auto arguments = argv.subspan(1);
  // The first argument decides, as for most GNU programs: "--help --version" prints the help.
  const std::string_view first = arguments.front();
  // first is a string_view, so == compares characters; on the raw pointers it would compare
  // addresses.
  if (first == "--help" || first == "-h") return CommandLineAnswer{help_text(config), 0, false};
  if (first == "--version") return CommandLineAnswer{version_text(config), 0, false};
  const std::string name(config.package_name);
  // Anything beginning with a dash is reported as an option, a lone "-" included: "-x" gives
  // "unrecognized option '-x'", while "song.wav" gives "unexpected argument 'song.wav'".
  const std::string complaint = first.starts_with("-") ? "unrecognized option '" + std::string(first) + "'"
                                                       : "unexpected argument '" + std::string(first) + "'";
  // Status 2 and the error flag keep a mistyped option apart from a request for help, which ends
  // with 0 on standard output.
  return CommandLineAnswer{name + ": " + complaint + "\nTry '" + name + " --help' for more information.\n",
                           usage_error, true};
}

}  // namespace orlenna
