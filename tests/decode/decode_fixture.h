// The decoding tests' files, written once per suite: a stereo rhythm at 44.1 kHz as WAV, as M4A
// (AAC and ALAC, made with GStreamer's own tools as a user's encoder would) and as MP3; and
// programs run as a user would run them.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "signals.h"
#include "spawn_program.h"

namespace orlenna::testdecode {

namespace fs = std::filesystem;

struct Child {
  int status = -1;
  std::string out;
  std::string err;
};

class DecodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/orlenna-decode-XXXXXX";
    dir_ = mkdtemp(pattern);
    // A stereo rhythm at 44.1 kHz, the right channel quieter so the mix matters.
    const std::vector<float> beat = testsignals::kickHat(126, 12, 44100);
    std::vector<float> stereo;
    for (float v : beat) {
      stereo.push_back(v);
      stereo.push_back(0.7f * v);
    }
    writeWav(path("beat.wav"), stereo, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    encode("beat.wav", "avenc_aac", "beat-aac.m4a");
    encode("beat.wav", "avenc_alac", "beat-alac.m4a");
    const Child mp3 = spawn({"gst-launch-1.0", "-q", "filesrc", "location=" + path("beat.wav"), "!", "wavparse", "!",
                             "audioconvert", "!", "lamemp3enc", "!", "filesink", "location=" + path("beat.mp3")});
    ASSERT_EQ(mp3.status, 0) << "gst-launch-1.0 could not write beat.mp3";
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static std::string path(const std::string& name) { return (dir_ / name).string(); }

  static void writeWav(const std::string& where, const std::vector<float>& x, int channels, int rate, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(where.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, x.data(), static_cast<sf_count_t>(x.size() / channels));
    sf_close(f);
  }

  // An M4A made from a WAV with GStreamer's own tools, as a user's encoder would.
  static void encode(const std::string& wav, const std::string& encoder, const std::string& m4a) {
    const Child c = spawn({"gst-launch-1.0", "-q", "filesrc", "location=" + path(wav), "!", "wavparse", "!",
                           "audioconvert", "!", encoder, "!", "mp4mux", "!", "filesink",
                           "location=" + path(m4a)});
    ASSERT_EQ(c.status, 0) << "gst-launch-1.0 could not write " << m4a;
  }

  // Runs a program to its end; `environment` is added to this process's own ("NAME=value").
  static Child spawn(std::vector<std::string> args, const std::vector<std::string>& environment = {}) {
    Child child;
    const pid_t pid = testcli::spawnProgram({std::move(args), environment, "", path("stdout"), false, path("stderr")});
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    child.out = slurp(path("stdout"));
    child.err = slurp(path("stderr"));
    return child;
  }

  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::string writeBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  static inline fs::path dir_;
};

}  // namespace orlenna::testdecode
