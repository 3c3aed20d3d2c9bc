// Runs orlenna-bpm as a user would, on files the tests write into a folder of their own.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace orlenna::testcli {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;  // exit status; -1 when the program died of a signal
  std::string out, err;
};

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where the program's standard streams go besides the captured ones.
struct Streams {
  std::string in{};         // a file for standard input; empty: the test's own
  std::string out{};        // a file for standard output instead of capturing it
  bool closeOut = false;    // standard output closed
  int timeoutSeconds = 0;   // killed after so long (status -1); 0: waits as long as it runs
};

class CliHarness : public ::testing::Test {
 public:
  using Streams = orlenna::testcli::Streams;

 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/orlenna-cli-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static std::string path(const std::string& name) { return (dir_ / name).string(); }

  static CliRun run(const std::vector<std::string>& args, const Streams& streams = {}) {
    std::vector<std::string> argv = {ORLENNA_BPM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const std::string out = path("stdout"), err = path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!streams.in.empty()) posix_spawn_file_actions_addopen(&actions, 0, streams.in.c_str(), O_RDONLY, 0);
    if (streams.closeOut) posix_spawn_file_actions_addclose(&actions, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, streams.out.empty() ? out.c_str() : streams.out.c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::ofstream(out, std::ios::trunc).close();
    pid_t pid;
    CliRun result;
    if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
      int wstatus = 0;
      for (int waited = 0; waitpid(pid, &wstatus, streams.timeoutSeconds ? WNOHANG : 0) == 0; ++waited) {
        if (waited >= streams.timeoutSeconds * 10) {
          kill(pid, SIGKILL);
          waitpid(pid, &wstatus, 0);
          break;
        }
        usleep(100000);
      }
      result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
  }

  // Writes a stereo file; the right channel is the left one at 80 %, so the mix matters.
  static std::string writeAudio(const std::string& name, int format, const std::vector<float>& mono, int rate) {
    std::vector<float> stereo;
    for (float v : mono) {
      stereo.push_back(v);
      stereo.push_back(v * 0.8f);
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path(name).c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
    if (file) {
      sf_writef_float(file, stereo.data(), static_cast<sf_count_t>(mono.size()));
      sf_close(file);
    }
    return path(name);
  }

  static std::string writeBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  static inline fs::path dir_;
};

}  // namespace orlenna::testcli
