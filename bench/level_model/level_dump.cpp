// Prints, for each audio file given, what the level choice sees: every metrical level with
// its features, the envelope mean and the strongest grid, as one JSON line.
//   build/level_dump FILE...
#include <nlohmann/json.hpp>

#include <cstdio>

#include "decode.h"
#include "evidence.h"
#include "metrical_levels.h"

int main(int argc, char** argv) {
  using namespace orlenna;
  for (int a = 1; a < argc; ++a) {
    cli::DecodedSignal signal = cli::decodeFile(argv[a]);
    if (!signal.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", argv[a], signal.error.c_str());
      continue;
    }
    std::vector<float> storage;
    const WorkingSignal working =
        signal.stretch ? WorkingSignal{signal.samples, signal.start, signal.length}
                       : workingSignal(signal.samples, signal.sampleRate, storage);
    const Evidence ev = gatherEvidence(working);
    if (!ev.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", argv[a], ev.error.c_str());
      continue;
    }
    nlohmann::json line;
    line["file"] = argv[a];
    line["duration"] = signal.duration;
    line["mean"] = ev.mean;
    line["strongest"] = ev.finals.front().bpm;
    for (const Level& l : metricalLevels(ev, signal.duration)) {
      line["levels"].push_back({{"bpm", l.tempo.bpm}, {"raw", l.tempo.raw}, {"score", l.tempo.score},
                                {"refined", l.refined}, {"f", l.features}});
    }
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
  }
  return 0;
}
