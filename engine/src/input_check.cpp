#include "input_check.h"

#include <cmath>

namespace orlenna {

std::string checkInput(const AnalysisInput& input) {
  if (!(input.sampleRate >= MIN_SAMPLE_RATE && input.sampleRate <= MAX_SAMPLE_RATE)) return BAD_RATE;
  if (input.count == 0) return TOO_SHORT;
  if (input.samples == nullptr) return BAD_SAMPLES;
  // Not a number or infinite anywhere would turn every score into NaN.
  for (std::size_t i = 0; i < input.count; ++i)
    if (!std::isfinite(input.samples[i])) return BAD_SAMPLES;
  return {};
}

}  // namespace orlenna
