#include "input_refusals.h"

#include <cstdint>
#include <cstring>

namespace orlenna {
namespace {

// One block, looked at whole: without an early exit the loop runs on vector registers. An
// exponent of all ones is what NaNs and infinities have in common. Out of line so that a
// web view's compiler, which swaps optimised code in at a function's next call, soon runs
// the optimised loop on a long signal.
[[gnu::noinline]] bool blockFinite(const float* samples, std::size_t count) {
  std::uint32_t bad = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, samples + i, sizeof bits);
    bad |= static_cast<std::uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
  }
  return bad == 0;
}

}  // namespace

bool allFinite(const float* samples, std::size_t count) {
  constexpr std::size_t BLOCK = 16384;
  for (std::size_t from = 0; from < count; from += BLOCK)
    if (!blockFinite(samples + from, count - from < BLOCK ? count - from : BLOCK)) return false;
  return true;
}

std::string checkInput(const AnalysisInput& input) {
  if (!(input.sampleRate >= MIN_SAMPLE_RATE && input.sampleRate <= MAX_SAMPLE_RATE)) return BAD_RATE;
  if (input.count == 0) return TOO_SHORT;
  if (input.samples == nullptr) return BAD_SAMPLES;
  // Not a number or infinite anywhere would turn every score into NaN.
  if (!allFinite(input.samples, input.count)) return BAD_SAMPLES;
  return {};
}

}  // namespace orlenna
