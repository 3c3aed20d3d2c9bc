// The program's analyses of lent files: one at a time, a newer one abandoning the older, every
// request answered exactly once on the window's thread.
#include "shell/file_analysis.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "orlenna/decode.h"

namespace orlenna::shell {
namespace {

// The window's thread: tasks posted from the workers, run when the test says.
class Window {
 public:
  FileAnalyses::Post post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      ready_.notify_all();
    };
  }
  // Runs posted tasks until `done` holds, for at most `most`.
  void run_until(const std::function<bool()>& done, std::chrono::milliseconds most = std::chrono::seconds(10)) {
    const auto limit = std::chrono::steady_clock::now() + most;
    while (!done() && std::chrono::steady_clock::now() < limit) {
      std::unique_lock lock(mutex_);
      ready_.wait_until(lock, limit, [this] { return !tasks_.empty(); });
      while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

std::shared_ptr<const OpenFile> some_file() {
  std::FILE* file = std::tmpfile();
  return open_dropped_file("/proc/self/fd/" + std::to_string(fileno(file)), "x").file;
}

TEST(FileAnalyses, ANewerRequestAbandonsTheRunningOne) {
  Window window;
  // Stands in for decoding: the first file's analysis runs until it is abandoned.
  FileAnalyses analyses(window.post(), [](const OpenFile&, const std::string& name, const std::atomic<bool>& cancel,
                                             const Progress&) -> AnalysisAnswer {
    if (name == "long.wav") {
      while (!cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return failure_json(superseded);
    }
    return std::string(R"({"ok":true})");
  });
  std::vector<std::string> first, second;
  analyses.start(some_file(), "long.wav", [&](std::string json) { first.push_back(json); });
  analyses.start(some_file(), "short.wav", [&](std::string json) { second.push_back(json); });
  ASSERT_EQ(first.size(), 1u) << "the abandoned request is answered at once";
  EXPECT_EQ(nlohmann::json::parse(first[0])["error"], "superseded");
  window.run_until([&] { return !second.empty(); });
  window.run_until([] { return false; }, std::chrono::milliseconds(300));  // nothing may answer again
  EXPECT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], R"({"ok":true})");
}

// The first file of a drop is analysed before the page asks; the page's request then takes that
// run over, and a run begun for a drop the page never takes leaves the page's own request alone.
TEST(FileAnalyses, APreparedRunAnswersThePagesRequestForItsFile) {
  Window window;
  std::atomic<int> runs{0};
  std::atomic<bool> release_long{false};
  FileAnalyses analyses(window.post(), [&](const OpenFile&, const std::string& name, const std::atomic<bool>& cancel,
                                             const Progress&) -> AnalysisAnswer {
    ++runs;
    while (name == "long.wav" && !release_long && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (cancel) return failure_json(superseded);
    return nlohmann::json{{"ok", true}, {"name", name}}.dump();
  });
  auto song = some_file();
  analyses.prepare(song, "song.wav");
  window.run_until([] { return false; }, std::chrono::milliseconds(200));  // finished before it is asked for
  std::vector<std::string> asked;
  analyses.start(song, "song.wav", [&](std::string json) { asked.push_back(json); });
  ASSERT_EQ(asked.size(), 1u) << "a finished prepared run answers at once";
  EXPECT_EQ(nlohmann::json::parse(asked[0])["name"], "song.wav");
  EXPECT_EQ(runs, 1);

  // The page waits for a long file; a drop beside the drop zone prepares another file meanwhile.
  std::vector<std::string> waiting, other;
  analyses.start(some_file(), "long.wav", [&](std::string json) { waiting.push_back(json); });
  analyses.prepare(some_file(), "beside.wav");
  window.run_until([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(waiting.empty()) << "the page's own request is not abandoned for a file it did not ask for";
  release_long = true;
  window.run_until([&] { return !waiting.empty(); });
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(waiting[0])["name"], "long.wav");

  // Still running when asked for: the reply waits for that run rather than starting another.
  release_long = false;
  auto late = some_file();
  analyses.prepare(late, "long.wav");
  analyses.start(late, "long.wav", [&](std::string json) { other.push_back(json); });
  release_long = true;
  window.run_until([&] { return !other.empty(); });
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(other[0])["name"], "long.wav");
  EXPECT_EQ(runs, 4);
}

TEST(FileAnalyses, WarmsUpOnceOffTheCallersThreadAndIsWaitedForWhenClosed) {
  Window window;
  std::atomic<int> calls{0};
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> elsewhere{false};
  {
    FileAnalyses analyses(window.post());
    const auto work = [&] {
      elsewhere = std::this_thread::get_id() != caller;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ++calls;
    };
    analyses.warm_up(work);
    analyses.warm_up(work);
  }
  EXPECT_EQ(calls, 1) << "run once, and finished before the analyses are gone";
  EXPECT_TRUE(elsewhere);
}

TEST(FileAnalyses, ClosingAbandonsWhatRuns) {
  Window window;
  std::atomic<bool> stopped{false};
  {
    FileAnalyses analyses(window.post(), [&](const OpenFile&, const std::string&, const std::atomic<bool>& cancel,
                                          const Progress&) -> AnalysisAnswer {
      while (!cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stopped = true;
      return failure_json(superseded);
    });
    analyses.start(some_file(), "long.wav", [](std::string) {});
  }
  EXPECT_TRUE(stopped);
}

// Polls `done` for up to ten seconds: a worker thread's progress, seen from the test's thread.
bool soon(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// While the page waits it can see how far the analysis has read and give up on it; once answered,
// it fetches the overview.
TEST(FileAnalyses, TellsHowFarItHasReadStopsWhenCancelledAndKeepsTheAnswersOverview) {
  Window window;
  std::atomic<bool> halfway{false};
  std::atomic<bool> go_on{false};
  FileAnalyses analyses(window.post(), [&](const OpenFile&, const std::string&, const std::atomic<bool>& cancel,
                                           const Progress& progress) -> AnalysisAnswer {
    progress(0.5);
    halfway = true;
    while (!go_on && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (cancel) return failure_json(superseded);
    progress(1);
    return {R"({"ok":true})", {0.25f, 0.5f}};
  });
  auto song = some_file();
  EXPECT_FALSE(analyses.progress(*song));
  std::vector<std::string> answers;
  analyses.start(song, "song.wav", [&](std::string json) { answers.push_back(json); });
  ASSERT_TRUE(soon([&] { return halfway.load(); }));
  EXPECT_EQ(analyses.progress(*song), 0.5);
  EXPECT_FALSE(analyses.overview(*song)) << "no overview before the answer";
  go_on = true;
  window.run_until([&] { return !answers.empty(); });
  ASSERT_EQ(answers, std::vector<std::string>{R"({"ok":true})"});
  EXPECT_FALSE(analyses.progress(*song)) << "nothing runs for it any more";
  EXPECT_EQ(analyses.overview(*song), (std::vector<float>{0.25f, 0.5f}));
  EXPECT_FALSE(analyses.overview(*some_file())) << "another file has none";

  // Given up on, whether the page asked for it or it was begun before the page asked: the page's
  // request is answered at once, and the run stops.
  for (const bool asked : {true, false}) {
    go_on = false;
    halfway = false;
    auto big = some_file();
    std::vector<std::string> cancelled;
    if (asked)
      analyses.start(big, "big.wav", [&](std::string json) { cancelled.push_back(json); });
    else
      analyses.prepare(big, "big.wav");
    ASSERT_TRUE(soon([&] { return halfway.load(); }));
    EXPECT_EQ(analyses.progress(*big), 0.5);
    analyses.cancel(*big);
    EXPECT_FALSE(analyses.progress(*big));
    if (asked) {
      ASSERT_EQ(cancelled.size(), 1u);
      EXPECT_EQ(nlohmann::json::parse(cancelled[0])["error"], "superseded");
    }
    window.run_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(cancelled.size(), asked ? 1u : 0u) << "answered once";
    EXPECT_FALSE(analyses.overview(*big));
  }
  EXPECT_FALSE(analyses.overview(*song)) << "the overview kept is the latest answer's only";
}

TEST(FileAnalysisJson, CarriesTheResultExactly) {
  AudioAnalysis analysed;
  AnalysisResult found;
  found.bpm = 127.82961234567891;
  found.beatOffset = 0.1;
  found.downbeat = 2;
  found.confidence = 0.7;
  found.snapped = LoopSnap{16, 4};
  found.alternatives = {63.91, 255.66};
  analysed.outcome.analysis.result = found;
  analysed.outcome.duration = 30.5;
  analysed.outcome.overview = {0.1f, 1.0f / 3.0f, 0.0f};
  const auto json = nlohmann::json::parse(analysis_json(analysed));
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["duration"], 30.5);
  EXPECT_EQ(json["result"]["bpm"].get<double>(), found.bpm);
  EXPECT_EQ(json["result"]["downbeat"], 2);
  EXPECT_EQ(json["result"]["snapped"]["bars"], 4);
  EXPECT_EQ(json["result"]["alternatives"][1], 255.66);
  EXPECT_FALSE(json.contains("peaks")) << "the overview follows on its own";

  analysed.outcome.analysis = {std::nullopt, "File is too short to detect a tempo"};
  EXPECT_EQ(analysis_json(analysed), R"({"error":"File is too short to detect a tempo","ok":false})");
  found.snapped.reset();
  analysed.outcome.analysis.result = found;
  EXPECT_TRUE(nlohmann::json::parse(analysis_json(analysed))["result"]["snapped"].is_null());
}

}  // namespace
}  // namespace orlenna::shell
