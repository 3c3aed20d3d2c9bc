// orlenna-bpm: the tempo detector on the command line.
#include <CLI/CLI.hpp>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "batch.h"
#include "report.h"

namespace {

constexpr int kAllAnalysed = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

// A line on stderr that rewrites itself; used only when a person watches the terminal.
class Progress {
 public:
  Progress(bool shown, std::size_t total) : shown_(shown), total_(total) { update(0); }
  void update(std::size_t done) {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[Kanalysed %zu of %zu file%s", done, total_, total_ == 1 ? "" : "s");
    std::fflush(stderr);
  }
  // Clears the line so that a message or the shell prompt starts on a clean one.
  void clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }

 private:
  bool shown_;
  std::size_t total_;
};

// Each file's signal and the engine's working buffers are tens of megabytes, freed when the
// file is done and asked for again by the next. Keeping that memory in the heap instead of
// handing it back lets the next file reuse pages already mapped rather than fault in fresh
// ones. Buffers above the threshold (an hour-long signal) still go back at once, so the
// peak memory of a long file does not change.
void keepFreedBuffersForTheNextFile() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
#endif
}

// "70-140" into a range: two positive numbers, the first below the second.
bool parseRange(const std::string& text, orlenna::TempoRange& range) {
  double lo = 0, hi = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%lf-%lf%n", &lo, &hi, &used) != 2 || used != static_cast<int>(text.size()))
    return false;
  if (!(lo > 0 && hi > lo)) return false;
  range = {lo, hi};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  keepFreedBuffersForTheNextFile();
  CLI::App app{
      "Detects the tempo of audio files (WAV, AIFF, FLAC, OGG, MP3).\n\n"
      "Prints one line per file: tempo in BPM, confidence, downbeat (0-3: beats after the\n"
      "beat offset until the first beat of a bar), beat offset in seconds, the loop length in\n"
      "bars when the tempo was fitted to the file's length, and other plausible tempos.\n"
      "With --json, one JSON object per file instead, with the fields file, duration, bpm,\n"
      "beatOffset, downbeat, confidence, snapped ({beats, bars} or null) and alternatives.\n\n"
      "Exit status: 0 when every file was analysed, 1 when some could not be (each is named\n"
      "with its reason on stderr), 2 for a usage error.",
      "orlenna-bpm"};
  std::vector<std::string> paths;
  bool json = false;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  app.add_option("files", paths, "audio files to analyse")->required();
  app.add_flag("--json", json, "print one JSON object per file");
  orlenna::TempoRange range;
  app.add_option_function<std::string>(
         "--range",
         [&](const std::string& text) {
           if (!parseRange(text, range)) throw CLI::ValidationError("--range", "expected LOW-HIGH in BPM, e.g. 70-140");
         },
         "answer with the plausible tempo within LOW-HIGH BPM, e.g. 70-140")
      ->type_name("LOW-HIGH");
  app.add_option("-j,--jobs", jobs, "files analysed at once (default: all cores)")
      ->check(CLI::Range(1u, 1024u))
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kUsageError;
  }

  Progress progress(isatty(STDERR_FILENO) == 1, paths.size());
  int status = kAllAnalysed;
  orlenna::cli::analyzeAll(
      paths, jobs,
      [&](const orlenna::cli::FileAnalysis& file) {
        if (file.analysis.ok()) {
          const std::string line = json ? orlenna::cli::jsonLine(file) : orlenna::cli::textLine(file);
          std::fprintf(stdout, "%s\n", line.c_str());
          std::fflush(stdout);
        } else {
          progress.clear();
          std::fprintf(stderr, "orlenna-bpm: %s: %s\n", file.path.c_str(), file.analysis.error.c_str());
          status = kSomeFailed;
        }
      },
      [&](std::size_t done) { progress.update(done); }, range);
  progress.clear();
  return status;
}
