#include "orlenna/analyze.h"

#include <cmath>

namespace orlenna {

Analysis analyze(const AnalysisInput& input) {
  Analysis out;
  if (!(std::isfinite(input.sampleRate) && input.sampleRate > 0)) {
    out.error = "Unsupported sample rate";
    return out;
  }
  out.error = "File is too short to detect a tempo";
  return out;
}

}  // namespace orlenna
