/*
 * Runs each analysis on a thread of its own and brings the answer back through post, which has to
 * run its callback on the window's thread. Two jobs count at a time: asked_, the one the page last
 * asked for, and prepared_, begun ahead of the question and turned into asked_ when start names
 * the same file. A job that is replaced is cancelled but not waited for; its thread stays in
 * threads_ until reap or the destructor joins it. The other functions here do the analysis itself
 * and write the JSON answers.
 */
#include "shell/file_analysis.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

#include "orlenna/decode.h"

namespace orlenna::shell {

std::string failure_json(std::string_view message) {
  return nlohmann::json{{"ok", false}, {"error", std::string(message)}}.dump();
}

std::string analysis_json(const AudioAnalysis& analysed) {
  const StreamOutcome& outcome = analysed.outcome;
  if (!outcome.analysis.ok()) return failure_json(outcome.analysis.error);
  const AnalysisResult& found = *outcome.analysis.result;
  nlohmann::json snapped = nullptr;
  if (found.snapped) snapped = {{"beats", found.snapped->beats}, {"bars", found.snapped->bars}};
  const nlohmann::json result = {{"bpm", found.bpm},
                                 {"beatOffset", found.beatOffset},
                                 {"downbeat", found.downbeat},
                                 {"confidence", found.confidence},
                                 {"snapped", snapped},
                                 {"alternatives", found.alternatives}};
  return nlohmann::json{{"ok", true}, {"duration", outcome.duration}, {"result", result}}.dump();
}

std::string progress_json(std::optional<double> read) {
  // null means that no run is on for the file; a run that has only just begun gives 0 instead.
  nlohmann::json answer = {{"read", nullptr}};
  if (read) answer["read"] = *read;
  return answer.dump();
}

AnalysisAnswer analyse_open_file(const OpenFile& file, const std::string& name, const std::atomic<bool>& cancel,
                                 const Progress& progress) {
  // Tested before decoding too, so that a file already deleted or rewritten costs no analysis.
  if (std::string why = file.changed(); !why.empty()) return failure_json(why);
  AudioAnalysis analysed = analyzeAudio({name, file.fd()}, {&cancel, progress});
  // The flag is read again because it may be set after the analyser last looked. Cancellation goes
  // before other errors, so a run given up always answers with superseded.
  if (analysed.status.cancelled || cancel.load()) return failure_json(superseded);
  if (!analysed.status.error.empty()) return failure_json(analysed.status.error);
  // Written to, or replaced, while it was being read: what was read may be neither version.
  if (std::string why = file.changed(); !why.empty()) return failure_json(why);
  return {analysis_json(analysed), std::move(analysed.outcome.overview)};
}

// One run, owned jointly by its thread, the posted callback and the lists in FileAnalyses, so that
// a replaced job can still finish without touching freed memory.
struct FileAnalyses::Job {
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  std::atomic<double> read{0};  // written by the analysing thread
  // The rest is touched on the window's thread only.
  std::weak_ptr<const OpenFile> file;  // which file: a file let go of matches no later one
  Reply reply;                         // none yet for a prepared run
  std::optional<std::string> kept;     // a prepared run's answer, until it is asked for
  std::vector<float> overview;         // its overview, once it has answered
  bool answered = false;

  bool of(const OpenFile& other) const { return file.lock().get() == &other; }

  void answer(std::string json) {
    // The first answer wins: when start or cancel has already answered for a job, the late result
    // of its thread ends here.
    if (answered) return;
    if (!reply) {
      kept = std::move(json);
      return;
    }
    // The job is closed before the reply is called, so a reply that calls back into FileAnalyses
    // finds it answered.
    answered = true;
    Reply once = std::move(reply);
    reply = nullptr;  // whatever it holds is let go of here, on the window's thread
    once(std::move(json));
  }
};

FileAnalyses::FileAnalyses(Post post, Analyse analyse) : post_(std::move(post)), analyse_(std::move(analyse)) {}

FileAnalyses::~FileAnalyses() {
  // Every job is told to stop before the first join, so that the threads wind down side by side
  // and not one after another.
  for (auto& [job, thread] : threads_) job->cancel = true;
  for (auto& [job, thread] : threads_) thread.join();
}

void FileAnalyses::reap() {
  std::erase_if(threads_, [](auto& running) {
    // finished is the last thing a thread sets, so the join below hardly holds up the window's
    // thread.
    if (!running.first->finished) return false;
    running.second.join();
    return true;
  });
}

void FileAnalyses::start(std::shared_ptr<const OpenFile> file, std::string name, Reply reply) {
  reap();
  if (asked_) {
    asked_->cancel = true;
    // The earlier caller hears at once, without waiting for its thread to notice the flag. If it
    // already had its answer, this does nothing.
    asked_->answer(failure_json(superseded));
  }
  // The same open file is meant, not the same path: two openings of one path do not match.
  if (prepared_ && !prepared_->cancel && prepared_->file.lock() == file) {
    asked_ = std::exchange(prepared_, nullptr);
    asked_->reply = std::move(reply);
    // If the prepared run is already done, its answer goes out within this call; otherwise the
    // reply just set waits for the posted callback.
    if (asked_->kept) {
      std::string json = std::move(*asked_->kept);
      // An optional that was moved from still holds a value, so it has to be emptied by hand.
      asked_->kept.reset();
      asked_->answer(std::move(json));
    }
    return;
  }
  // The page wants another file than the one prepared for it.
  if (prepared_) std::exchange(prepared_, nullptr)->cancel = true;
  asked_ = run(std::move(file), std::move(name), std::move(reply));
}

void FileAnalyses::prepare(std::shared_ptr<const OpenFile> file, std::string name) {
  reap();
  // No reply waits on a prepared run, so it is dropped without an answer. asked_ goes on
  // undisturbed.
  if (prepared_) prepared_->cancel = true;
  prepared_ = run(std::move(file), std::move(name), nullptr);
}

void FileAnalyses::warm_up(std::function<void()> work) {
  if (std::exchange(warmed_, true)) return;
  auto job = std::make_shared<Job>();
  // Kept in threads_ so that it gets joined like the others. work is not given the cancel flag, so
  // the destructor waits until it ends.
  threads_.emplace_back(job, std::thread([job, work = std::move(work)] {
    work();
    job->finished = true;
  }));
}

std::shared_ptr<FileAnalyses::Job> FileAnalyses::run(std::shared_ptr<const OpenFile> file, std::string name,
                                                     Reply reply) {
  auto job = std::make_shared<Job>();
  // Copied before the pointer moves into the thread. The job holds it weakly, so an answered job
  // left in asked_ does not keep the file open.
  job->file = file;
  job->reply = std::move(reply);
  // analyse_ and post_ are copied in, so the thread uses nothing of this object.
  threads_.emplace_back(job, std::thread([job, file = std::move(file), name = std::move(name), analyse = analyse_,
                                          post = post_]() mutable {
    AnalysisAnswer answer = analyse(*file, name, job->cancel, [&job](double share) { job->read = share; });
    file.reset();  // the descriptor closes as soon as no one needs it
    post([job, answer = std::move(answer)]() mutable {
      // Stored before answering, because the reply may lead straight to a call of overview.
      job->overview = std::move(answer.overview);
      job->answer(std::move(answer.json));
    });
    // Comes after post, so a job that reap removes has already handed over its answer.
    job->finished = true;
  }));
  return job;
}

const FileAnalyses::Job* FileAnalyses::job_of(const OpenFile& file) const {
  if (asked_ && !asked_->answered && asked_->of(file)) return asked_.get();
  if (prepared_ && !prepared_->cancel && prepared_->of(file)) return prepared_.get();
  return nullptr;
}

std::optional<double> FileAnalyses::progress(const OpenFile& file) const {
  const Job* job = job_of(file);
  if (job == nullptr) return std::nullopt;
  return job->read.load();
}

void FileAnalyses::cancel(const OpenFile& file) {
  // Both jobs are tested, since one file can be asked for and prepared at once. Cancelling an
  // answered job leaves its overview available.
  if (asked_ && asked_->of(file)) {
    asked_->cancel = true;
    asked_->answer(failure_json(superseded));
  }
  if (prepared_ && prepared_->of(file)) std::exchange(prepared_, nullptr)->cancel = true;
}

std::optional<std::vector<float>> FileAnalyses::overview(const OpenFile& file) const {
  // A prepared run's overview stays hidden until start has taken the run over and its answer is
  // out. An empty one counts as none.
  if (!asked_ || !asked_->answered || asked_->overview.empty() || !asked_->of(file)) return std::nullopt;
  return asked_->overview;
}

}  // namespace orlenna::shell
