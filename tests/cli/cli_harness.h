// Runs orlenna-bpm as a user would, on files the tests write into a folder of their own.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spawn_program.h"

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
  std::vector<std::string> before{};  // a program (full path) and its arguments that run orlenna-bpm
};

// A run under way: the program's process, and where its output goes.
struct Started {
  pid_t pid = -1;
  int timeoutSeconds = 0;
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
    return finish(start(args, streams));
  }

  // Starts orlenna-bpm and returns at once; finish() waits for it and collects its output.
  static Started start(const std::vector<std::string>& args, const Streams& streams = {}) {
    std::vector<std::string> argv = streams.before;
    argv.push_back(ORLENNA_BPM);
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = path("stdout");
    std::ofstream(out, std::ios::trunc).close();
    return {spawnProgram({argv, {}, streams.in, streams.out.empty() ? out : streams.out, streams.closeOut, path("stderr")}),
            streams.timeoutSeconds};
  }

  // Waits for a started run; `signal` is set to the signal that ended it, if one did.
  static CliRun finish(const Started& started, int* signal = nullptr) {
    CliRun result;
    if (started.pid > 0) {
      int wstatus = 0;
      for (int waited = 0; waitpid(started.pid, &wstatus, started.timeoutSeconds ? WNOHANG : 0) == 0; ++waited) {
        if (waited >= started.timeoutSeconds * 10) {
          kill(started.pid, SIGKILL);
          waitpid(started.pid, &wstatus, 0);
          break;
        }
        usleep(100000);
      }
      result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
      if (signal != nullptr) *signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    }
    result.out = slurp(path("stdout"));
    result.err = slurp(path("stderr"));
    return result;
  }

  // Whether the started run holds open a file whose name, as /proc shows it, contains `part`.
  static bool holdsOpen(const Started& started, const std::string& part) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(started.pid) + "/fd", error)) {
      std::error_code unreadable;
      const fs::path target = fs::read_symlink(entry.path(), unreadable);
      if (!unreadable && target.string().find(part) != std::string::npos) return true;
    }
    return false;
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

  // An M4A made from a WAV with GStreamer's encoder (AAC or ALAC), its index first or last as
  // encoders write it; empty when the encoder is missing.
  static std::string encodeM4a(const std::string& wav, const std::string& m4a, const std::string& encoder = "avenc_aac",
                               bool indexFirst = false) {
    const std::string command = "gst-launch-1.0 -q filesrc location='" + wav + "' ! wavparse ! audioconvert ! " + encoder +
                                " ! mp4mux faststart=" + (indexFirst ? "true" : "false") + " ! filesink location='" + m4a +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && fs::file_size(m4a) > 0 ? m4a : "";
  }

  static std::string writeBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  static inline fs::path dir_;
};

}  // namespace orlenna::testcli
