// Prints, for each audio file given, what the level choice sees: every metrical level with
// its features, and what the detector would answer if that level were chosen (the settled
// tempo and the confidence's inputs, the very values the engine computes), as one JSON line.
//   build/level_dump FILE...
//   build/level_dump --features   (the engine's feature names, in order)
//   build/level_dump --gates      (the bounds of the confidence's steadiness and beats gates)
//   build/level_dump --fingerprint  (the levels of a few generated grooves: whatever changes
//                                    the measurement changes these, so the trainer measures again)
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include "confidence.h"
#include "evidence.h"
#include "metrical_levels.h"
#include "orlenna/decode.h"
#include "settle_level.h"
#include "signals.h"

namespace {

using namespace orlenna;

// Every level of one signal with its features and what it would settle to.
nlohmann::json describe(const std::vector<float>& mono, double rate) {
  const double duration = static_cast<double>(mono.size()) / rate;
  std::vector<float> storage;
  const Evidence ev = gatherEvidence(workingSignal(mono, rate, storage));
  nlohmann::json levels = nlohmann::json::array();
  if (!ev.error.empty()) return levels;
  for (const Level& l : metricalLevels(ev, duration)) {
    const SettledTempo answer = settleLevel(ev, duration, l);
    const ConfidenceInputs in = confidenceInputs(ev, 1, l, answer);
    levels.push_back({{"bpm", l.tempo.bpm},
                      {"f", l.features},
                      {"answer", answer.tempo.bpm},
                      {"sharpness", in.sharpness},
                      {"steadiness", in.steadiness},
                      {"snapped", in.snapped},
                      {"strongest", in.strongest},
                      {"beats", in.beats}});
  }
  return levels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--features") == 0) {
    nlohmann::json names = nlohmann::json::array();
    for (std::string_view n : LEVEL_FEATURE_NAMES) names.push_back(std::string(n));
    std::printf("%s\n", names.dump().c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--gates") == 0) {
    const nlohmann::json gates = {{"steadiness", {STEADY_NONE, STEADY_FULL}}, {"beats", {BEATS_NONE, BEATS_FULL}}};
    std::printf("%s\n", gates.dump().c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--fingerprint") == 0) {
    nlohmann::json all = nlohmann::json::array();
    for (const testsignals::Groove& g : {testsignals::HOUSE_124, testsignals::HALF_TIME_140, testsignals::SIX_EIGHT})
      all.push_back(describe(testsignals::groove(g, 20, 44100), 44100));
    std::printf("%s\n", all.dump().c_str());
    return 0;
  }
  for (int a = 1; a < argc; ++a) {
    // The whole file mixed to mono; the corpus's pieces are minutes long at most.
    AudioFormat format;
    std::vector<float> mono;
    const DecodeStatus status = decodeAudio(
        {argv[a]},
        [&](const AudioFormat& f) {
          format = f;
          return f.channels > 0;
        },
        [&](const float* interleaved, std::size_t frames) {
          const std::size_t at = mono.size();
          mono.resize(at + frames);
          mixToMono(interleaved, frames, format.channels, mono.data() + at);
        });
    if (!status.ok()) {
      std::fprintf(stderr, "%s: %s\n", argv[a], status.error.c_str());
      continue;
    }
    nlohmann::json line;
    line["file"] = argv[a];
    line["duration"] = static_cast<double>(mono.size()) / format.sampleRate;
    line["levels"] = describe(mono, format.sampleRate);
    if (line["levels"].empty()) {
      std::fprintf(stderr, "%s: no levels\n", argv[a]);
      continue;
    }
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
  }
  return 0;
}
