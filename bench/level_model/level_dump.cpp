// Prints, for each audio file given, what the level choice sees: every metrical level with
// its features, the envelope mean and the strongest grid, as one JSON line.
//   build/level_dump FILE...
#include <nlohmann/json.hpp>

#include <cstdio>

#include "evidence.h"
#include "choose_level.h"
#include "metrical_levels.h"
#include "orlenna/decode.h"

int main(int argc, char** argv) {
  using namespace orlenna;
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
    line["mean"] = ev.mean;
    line["strongest"] = ev.finals.front().bpm;
    for (const Level& l : metricalLevels(ev, duration)) {
      line["levels"].push_back({{"bpm", l.tempo.bpm}, {"raw", l.tempo.raw}, {"score", l.tempo.score},
                                {"refined", l.refined}, {"steady", gridSteadiness(ev.odf, ev.fps, l.tempo)},
                                {"f", l.features}});
    }
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
  }
  return 0;
}
