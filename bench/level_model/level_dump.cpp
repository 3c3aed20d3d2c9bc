// Prints, for each audio file given, what the level choice sees: every metrical level with
// its features, and what the detector would answer if that level were chosen (the settled
// tempo and the confidence's inputs, the very values the engine computes), as one JSON line.
//   build/level_dump FILE...
//   build/level_dump --features   (the engine's feature names, in order)
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include "confidence.h"
#include "evidence.h"
#include "metrical_levels.h"
#include "orlenna/decode.h"
#include "settle_level.h"

int main(int argc, char** argv) {
  using namespace orlenna;
  if (argc == 2 && std::strcmp(argv[1], "--features") == 0) {
    nlohmann::json names = nlohmann::json::array();
    for (std::string_view n : LEVEL_FEATURE_NAMES) names.push_back(std::string(n));
    std::printf("%s\n", names.dump().c_str());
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
    const double duration = static_cast<double>(mono.size()) / format.sampleRate;
    std::vector<float> storage;
    const WorkingSignal working = workingSignal(mono, format.sampleRate, storage);
    const Evidence ev = gatherEvidence(working);
    if (!ev.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", argv[a], ev.error.c_str());
      continue;
    }
    nlohmann::json line;
    line["file"] = argv[a];
    line["duration"] = duration;
    for (const Level& l : metricalLevels(ev, duration)) {
      const SettledTempo answer = settleLevel(ev, duration, l);
      const ConfidenceInputs in = confidenceInputs(ev, 1, answer);
      line["levels"].push_back({{"bpm", l.tempo.bpm},
                                {"f", l.features},
                                {"answer", answer.tempo.bpm},
                                {"sharpness", in.sharpness},
                                {"steadiness", in.steadiness},
                                {"snapped", in.snapped},
                                {"strongest", in.strongest}});
    }
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
  }
  return 0;
}
