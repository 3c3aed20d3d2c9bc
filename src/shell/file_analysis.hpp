// The program's own analysis of a file the user gave the page: decoded and analysed natively on a
// worker thread, as the command line does, and answered as JSON for the page. The page waits for
// one analysis at a time: a new request abandons the one before. The first file of a drop may be
// analysed beside it before the page asks. Toolkit-free; the window's layer supplies the way back
// onto its own thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/dropped_files.hpp"

namespace orlenna {
struct AudioAnalysis;
}

namespace orlenna::shell {

// The answer the page reads, small so that the tempo shows at once:
//   {"ok":true,"duration":s,"result":{"bpm":…,"beatOffset":…,"downbeat":…,"confidence":…,
//    "snapped":{"beats":…,"bars":…}|null,"alternatives":[…]}}
//   {"ok":false,"error":"…"}
// The waveform overview follows when the page asks for it (FileAnalyses::overview).
std::string analysis_json(const AudioAnalysis& analysed);
std::string failure_json(std::string_view message);

// How far an analysis has read its file, as the page polls it: {"read":share} while one runs
// (share -1 while the file's length is unknown), {"read":null} when none does.
std::string progress_json(std::optional<double> read);

// The message of an analysis the page abandoned for a newer one; the page never shows it.
inline constexpr std::string_view superseded = "superseded";

// An analysis's answer for the page, and on success the overview's columns.
struct AnalysisAnswer {
  AnalysisAnswer(std::string json_text, std::vector<float> columns = {})
      : json(std::move(json_text)), overview(std::move(columns)) {}
  std::string json;
  std::vector<float> overview;
};

// How far an analysis has got: the share of the file read so far (0..1), or -1 while the file's
// length is unknown. Called on the analysing thread.
using Progress = std::function<void(double)>;

// Decodes and analyses `file` through its descriptor; blocks. Stops early, with `superseded`,
// once `cancel` is set.
AnalysisAnswer analyse_open_file(const OpenFile& file, const std::string& name, const std::atomic<bool>& cancel,
                                 const Progress& progress);

class FileAnalyses {
 public:
  // Runs a task on the window's thread, later; the replies are given there.
  using Post = std::function<void(std::function<void()>)>;
  using Reply = std::function<void(std::string json)>;
  using Analyse =
      std::function<AnalysisAnswer(const OpenFile&, const std::string&, const std::atomic<bool>&, const Progress&)>;

  explicit FileAnalyses(Post post, Analyse analyse = analyse_open_file);
  // Abandons what runs and waits for its thread, which stops within one block of decoding.
  ~FileAnalyses();
  FileAnalyses(const FileAnalyses&) = delete;
  FileAnalyses& operator=(const FileAnalyses&) = delete;

  // Starts analysing `file`; `reply` gets the answer on the window's thread, exactly once. The run
  // the page asked for before is abandoned and answered `superseded` at once. When prepare() has
  // begun this file's run, the reply waits for that run, or has its answer at once.
  void start(std::shared_ptr<const OpenFile> file, std::string name, Reply reply);
  // Starts analysing a file the page is likely to ask for next (the first of a drop), before it
  // asks. It runs beside the run the page asked for, which it leaves alone: the page may never
  // ask for this one (a drop beside its drop zone). A run prepared before is abandoned.
  void prepare(std::shared_ptr<const OpenFile> file, std::string name);
  // Runs `work` once, on a thread of its own, the first time it is called: loading that would
  // otherwise delay the first analysis. Later calls do nothing.
  void warm_up(std::function<void()> work);

  // The share of `file` read by its analysis (see Progress); nullopt when none runs for it.
  std::optional<double> progress(const OpenFile& file) const;
  // The user gave up on `file`: its analysis stops, and a waiting request is answered `superseded`.
  void cancel(const OpenFile& file);
  // The overview of the latest analysis the page was answered, when it was of `file`.
  std::optional<std::vector<float>> overview(const OpenFile& file) const;

 private:
  struct Job;
  void reap();
  std::shared_ptr<Job> run(std::shared_ptr<const OpenFile> file, std::string name, Reply reply);
  const Job* job_of(const OpenFile& file) const;
  Post post_;
  Analyse analyse_;
  std::shared_ptr<Job> asked_;     // the run the page waits for
  std::shared_ptr<Job> prepared_;  // the run begun before the page asked
  bool warmed_ = false;
  std::vector<std::pair<std::shared_ptr<Job>, std::thread>> threads_;
};

}  // namespace orlenna::shell
