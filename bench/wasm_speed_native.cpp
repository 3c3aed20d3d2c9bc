// Native half of the WebAssembly speed comparison: writes a 300 s, 44.1 kHz beat to the
// given file (raw little-endian floats) for the node half, and prints the best of three
// timings of analyze on it, with the answer, as one JSON object. CPU seconds of the process,
// not wall-clock: a shared machine then disturbs the comparison far less.
#include <nlohmann/json.hpp>

#include <time.h>
#include <cstdio>
#include <fstream>

#include "orlenna/analyze.h"
#include "signals.h"

namespace {
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <signal file to write>\n", argv[0]);
    return 2;
  }
  const double rate = 44100, seconds = 300;
  const std::vector<float> x = orlenna::testsignals::kickHat(128, seconds, rate);
  std::ofstream(argv[1], std::ios::binary)
      .write(reinterpret_cast<const char*>(x.data()), static_cast<std::streamsize>(x.size() * sizeof(float)));

  double best = 1e9, first = 0;
  orlenna::Analysis answer;
  for (int run = 0; run < 3; ++run) {
    const double start = cpuSeconds();
    answer = orlenna::analyze({x.data(), x.size(), rate, seconds});
    const double used = cpuSeconds() - start;
    if (run == 0) first = used;  // the process's first use of the heap's memory included
    best = std::min(best, used);
  }
  nlohmann::json out = {{"seconds", best}, {"first", first}, {"sampleRate", rate}, {"duration", seconds}};
  out["bpm"] = answer.ok() ? answer.result->bpm : 0.0;
  out["error"] = answer.error;
  std::printf("%s\n", out.dump().c_str());
  return answer.ok() ? 0 : 1;
}
