/*
 * Worker threads claim paths by index from an atomic counter and leave each answer in the slot of
 * that index. The calling thread sleeps until a file finishes, then reports progress and hands out
 * answers in path order. One mutex guards the slots and the finished count, and both callbacks run
 * outside it.
 */
#include "batch.h"

#include "analyze_input.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace orlenna::cli {

void analyzeAll(const std::vector<std::string>& paths, unsigned jobs,
                const std::function<void(const FileAnalysis&)>& deliver,
                const std::function<void(std::size_t done)>& progress,
                const InputRequest& request) {
  std::vector<std::optional<FileAnalysis>> answers(paths.size());
  std::atomic<std::size_t> nextFile{0};
  std::mutex lock;
  std::condition_variable finished;
  std::size_t doneCount = 0;

  const auto work = [&] {
    for (std::size_t i; (i = nextFile++) < paths.size();) {
      FileAnalysis answer = analyzeInput(paths[i], request);
      std::lock_guard guard(lock);
      answers[i] = std::move(answer);
      ++doneCount;
      finished.notify_one();
    }
  };
  // Zero jobs still give one thread, and 8 jobs for 3 files give 3.
  const unsigned threads = std::max(1u, std::min<unsigned>(jobs, paths.size()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

  std::size_t delivered = 0, reported = 0;
  while (delivered < paths.size()) {
    std::unique_lock guard(lock);
    finished.wait(guard, [&] { return doneCount > reported || answers[delivered].has_value(); });
    const std::size_t done = doneCount;
    // Hand out finished answers without holding the lock while printing; a delivered answer
    // is released at once, so memory stays bounded by the files in flight.
    std::vector<FileAnalysis> ready;
    // Stops at the first gap: with files 0 and 2 finished, 0 goes out and 2 stays in its slot
    // until 1 is done.
    while (delivered < paths.size() && answers[delivered]) {
      ready.push_back(std::move(*answers[delivered]));
      answers[delivered++].reset();
    }
    guard.unlock();
    if (done > reported) progress(reported = done);
    for (const FileAnalysis& answer : ready) deliver(answer);
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace orlenna::cli
