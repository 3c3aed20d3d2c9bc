/*
 * Turns the command line into an Options value, or into an exit status when the run ends here.
 * parseOptions binds the arguments to fields of Options or to locals, lets CLI11 parse them, then
 * checks combinations that no single option can judge. Errors from the parser, from the range
 * callback and from those later checks travel as exceptions to the same handlers. Callers must
 * test the returned options before using them, since a run that ends here carries none.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "build_info.h"
#include "exit_status.h"

namespace orlenna::cli {

namespace {

// The tsv columns and JSON fields described here are spelled out again in tsvHeader and jsonLine,
// so a change there needs one here. Backslashes are doubled for C++: four in the source print as
// two.
constexpr const char* kDescription =
    "Detects the tempo of audio files (WAV, AIFF, FLAC, Ogg Vorbis and Opus, MP3, M4A).\n\n"
    "Prints one line per file: tempo in BPM, confidence, downbeat (0-3: beats after the\n"
    "beat offset until the first beat of a bar), beat offset in seconds, the loop length in\n"
    "bars when the tempo was fitted to the file's length, and other plausible tempos.\n"
    "--format tsv prints a header row, then one row per file with the columns bpm,\n"
    "confidence, downbeat, beatOffset, loopBars (empty without a loop fit), alternatives\n"
    "(separated by commas) and file, the name last.\n"
    "--json (or --format json) prints one JSON object per file instead, with the fields file,\n"
    "duration, bpm, beatOffset, downbeat, confidence, snapped ({beats, bars} or null) and\n"
    "alternatives. A name that is not valid UTF-8 shows its odd bytes as U+FFFD in file and\n"
    "comes whole in one more field, fileBase64: the name's bytes in base64.\n\n"
    "In text and tsv output, and in messages, a name's control characters, backslashes and\n"
    "bytes that are not UTF-8 are escaped: \\\\ for a backslash, \\t, \\n, \\r, and \\xHH for any\n"
    "other such byte, so each file stays on one line and nothing reaches the terminal as a\n"
    "command.\n\n"
    "A file named - is standard input (a pipe or a redirected file). Folders are analysed\n"
    "with -r: every audio file under them, by its extension, in name order; other files are\n"
    "named as skipped, hidden ones ignored. Only regular files are read: a pipe, a device or\n"
    "a socket among the files is refused at once.\n\n"
    "--write-tag writes the tempo into each analysed file's own tag: ID3v2 TBPM for MP3, WAV\n"
    "and AIFF and the MP4 tempo atom for M4A, as whole BPM as those formats require; the\n"
    "Vorbis comment BPM for FLAC, Ogg Vorbis and Opus, with up to two decimals. The tag is\n"
    "written into a copy beside the file, which then replaces it, so the file is either\n"
    "whole as it was or whole with its tag; the audio data is not touched. A file whose\n"
    "analysis failed is never written.\n\n"
    "Exit status: 0 when every file was analysed (and tagged), 1 when some could not be (each\n"
    "is named with its reason on stderr) or the results could not be written, 2 for a usage\n"
    "error.";

// The usage line first, as GNU programs and man-page generators have it; then what the program does.
class UsageFirst : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    // Help for a subcommand listed within its parent's page keeps the library's own layout; other
    // modes get the reordered one.
    if (mode == CLI::AppFormatMode::Sub) return CLI::Formatter::make_help(app, std::move(name), mode);
    return make_usage(app, std::move(name)) + "\n" + make_description(app) + make_positionals(app) +
           make_groups(app, mode) + "\n" + make_footer(app);
  }
};

// "70-140" into a range: two positive numbers, the first below the second.
bool parseRange(const std::string& text, TempoRange& range) {
  double lo = 0, hi = 0;
  int used = 0;
  // %n stores how many characters were read and does not count towards the result, so 2 means both
  // numbers were found. Comparing it with the length refuses trailing text: "70-140x" stops at 6
  // of 7 characters.
  if (std::sscanf(text.c_str(), "%lf-%lf%n", &lo, &hi, &used) != 2 || used != static_cast<int>(text.size()))
    return false;
  // Written as a negation so that NaN, which %lf accepts, is refused too. Requiring a positive low
  // end also keeps a given range distinct from 0, 0, which means none was given.
  if (!(lo > 0 && hi > lo)) return false;
  range = {lo, hi};
  return true;
}

}  // namespace

ParsedOptions parseOptions(int argc, char** argv) {
  CLI::App app{kDescription, "orlenna-bpm"};
  app.formatter(std::make_shared<UsageFirst>());
  Options o;
  // hardware_concurrency() may return 0 when the count is unknown; one job is used then. This is
  // set before parsing, so -j overrides it.
  o.jobs = std::max(1u, std::thread::hardware_concurrency());
  // Kept apart from o.format until parsing is over, so that a contradiction between --json and
  // --format can still be seen. An empty format means the option was not given.
  bool json = false;
  std::string format;
  app.set_version_flag("--version", "orlenna-bpm " ORLENNA_VERSION, "print the version and exit");
  app.add_option("files", o.inputs, "audio files to analyse; - reads standard input")->required();
  app.add_flag("--json", json, "print one JSON object per file (same as --format json)");
  app.add_option("--format", format, "text (default), tsv or json")
      ->check(CLI::IsMember({"text", "tsv", "json"}));
  // The default is the running machine's, so the help names it rather than printing the count of
  // whichever machine wrote the man page.
  app.add_option("-j,--jobs", o.jobs, "files analysed at once (default: number of cores)")
      ->check(CLI::Range(1u, 1024u));
  app.add_flag("-r,--recursive", o.recursive, "analyse the audio files under the folders given");
  app.add_flag("--write-tag", o.writeTag, "write the tempo into each analysed file's tag");
  app.add_flag("--force", o.force, "with --write-tag, write the tempo even when its confidence is below 45%");
  app.add_option_function<std::string>(
         "--range",
         [&](const std::string& text) {
           if (!parseRange(text, o.range))
             throw CLI::ValidationError("--range", "expected LOW-HIGH in BPM, e.g. 70-140");
         },
         "answer with the plausible tempo within LOW-HIGH BPM, e.g. 70-140 or 85-175")
      ->type_name("LOW-HIGH");
  // Success and RequiredError both derive from ParseError, so their handlers must stay ahead of
  // the general one, or --help would end as a usage error.
  try {
    app.parse(argc, argv);
    // --json beside --format json is merely redundant and passes; beside text or tsv it is
    // refused.
    if (json && !format.empty() && format != "json")
      throw CLI::ValidationError("--json", "contradicts --format " + format);
    if (std::count(o.inputs.begin(), o.inputs.end(), "-") > 1)
      throw CLI::ValidationError("files", "standard input (-) can be read only once");
  } catch (const CLI::Success& e) {
    // For --help and --version this prints the text. The flush brings a failed write, such as to a
    // full disk, into the state of std::cout, which is then reported instead of success.
    const int status = app.exit(e);
    std::cout.flush();
    return {std::nullopt, std::cout ? status : kSomeFailed};
  } catch (const CLI::RequiredError&) {
    // The only thing required is a file.
    std::cerr << "orlenna-bpm: no input files (try --help)\n";
    return {std::nullopt, kUsageError};
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints; the library's own exit code is dropped so that these
    // errors share one status.
    app.exit(e);
    return {std::nullopt, kUsageError};
  }
  static const std::map<std::string, Format> formats = {
      {"text", Format::Text}, {"tsv", Format::Tsv}, {"json", Format::Json}};
  // at() finds its key, because the IsMember check has already limited a given format to these
  // three names. A new format must be added both there and in the map.
  o.format = json ? Format::Json : format.empty() ? Format::Text : formats.at(format);
  return {std::move(o), kAllAnalysed};
}

}  // namespace orlenna::cli
