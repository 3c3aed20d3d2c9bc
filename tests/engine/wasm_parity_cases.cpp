// Writes the signals the WebAssembly parity test feeds engine.wasm, each with the native
// engine's answer, into one folder: <name>.f32 (raw little-endian floats) and cases.json.
// Doubles go out with 17 significant digits, so the node side reads back the very bits.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "orlenna/analyze.h"
#include "signals.h"

namespace {

using orlenna::testsignals::barKicks;
using orlenna::testsignals::clickTrack;
using orlenna::testsignals::groove;
using orlenna::testsignals::kickHat;
using orlenna::testsignals::quietHighTicks;
using orlenna::testsignals::silence;

struct Case {
  std::string name;
  double rate;
  std::vector<float> samples;
};

std::vector<float> withNan(std::vector<float> x) {
  x[x.size() / 2] = std::numeric_limits<float>::quiet_NaN();
  return x;
}

orlenna::testsignals::Groove at(orlenna::testsignals::Groove g, double bpm) {
  g.bpm = bpm;
  return g;
}

// Every branch of the resampler, short loops that snap to the file length, a file longer
// than the analysed stretch, both envelopes empty and each of the engine's refusals.
std::vector<Case> cases() {
  return {
      {"click-120-44k1", 44100, clickTrack(120, 30, 44100)},
      {"kickhat-128-48k", 48000, kickHat(128, 20, 48000)},
      {"barkicks-100-downbeat2", 44100, barKicks(100, 40, 44100, 2)},
      {"kickhat-174-96k", 96000, kickHat(174, 12, 96000)},
      {"click-90-22k05", 22050, clickTrack(90, 8, 22050)},
      {"click-90-near-22k05", 22050.5, clickTrack(90, 8, 22050.5)},
      {"click-140-16k", 16000, clickTrack(140, 10, 16000)},
      {"click-95-32k", 32000, clickTrack(95, 15, 32000)},
      {"loop-8-bars-120", 44100, kickHat(120, 16, 44100, 0)},
      {"quiet-high-ticks", 44100, quietHighTicks(120, 10, 44100)},
      {"long-320s", 44100, kickHat(125, 320, 44100)},
      {"silence", 44100, silence(5, 44100)},
      {"too-short", 44100, clickTrack(120, 1.0, 44100)},
      {"rate-too-low", 500, clickTrack(120, 10, 500)},
      {"nan-sample", 48000, withNan(kickHat(128, 5, 48000))},
      // The level choice's grooves (level_choice_test.cpp).
      {"house-124-long-kick", 44100, groove(orlenna::testsignals::HOUSE_124, 20, 44100)},
      {"halftime-140", 44100, groove(orlenna::testsignals::HALF_TIME_140, 20, 44100)},
      {"sixeight-66", 48000, groove(at(orlenna::testsignals::SIX_EIGHT, 66), 25, 48000)},
  };
}

nlohmann::ordered_json reply(const orlenna::Analysis& a) {
  if (!a.ok()) return {{"ok", false}, {"error", a.error}};
  const orlenna::AnalysisResult& r = *a.result;
  nlohmann::ordered_json snapped = nullptr;
  if (r.snapped) snapped = {{"beats", r.snapped->beats}, {"bars", r.snapped->bars}};
  return {{"ok", true},
          {"result",
           {{"bpm", r.bpm},
            {"beatOffset", r.beatOffset},
            {"downbeat", r.downbeat},
            {"confidence", r.confidence},
            {"snapped", snapped},
            {"alternatives", r.alternatives}}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const Case& c : cases()) {
    const double duration = static_cast<double>(c.samples.size()) / c.rate;
    const std::string file = c.name + ".f32";
    std::ofstream out(dir + "/" + file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(c.samples.data()),
              static_cast<std::streamsize>(c.samples.size() * sizeof(float)));
    if (!out) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), file.c_str());
      return 1;
    }
    const orlenna::Analysis native =
        orlenna::analyze({c.samples.data(), c.samples.size(), c.rate, duration});
    all.push_back({{"name", c.name}, {"file", file}, {"sampleRate", c.rate},
                   {"duration", duration}, {"native", reply(native)}});
  }
  std::ofstream(dir + "/cases.json") << all.dump(1) << "\n";
  return 0;
}
