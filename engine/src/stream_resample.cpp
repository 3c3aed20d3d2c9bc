#include "stream_resample.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "constants.h"
#include "input_refusals.h"
#include "rounding.h"

namespace orlenna {

StreamResampler::StreamResampler(double sampleRate) : inRate_(sampleRate) {
  if (!(sampleRate >= MIN_SAMPLE_RATE && sampleRate <= MAX_SAMPLE_RATE)) {
    mode_ = Mode::Refused;
  } else if (std::fabs(sampleRate - SR) < 1) {
    mode_ = Mode::PassThrough;
  } else {
    ratio_ = sampleRate / SR;
    half_ = ratio_ > 1.5 ? static_cast<long long>(std::floor(ratio_ / 2)) : 0;
  }
}

double StreamResampler::outputRate() const { return mode_ == Mode::Resample ? SR : inRate_; }

void StreamResampler::reserve(std::size_t inputCount) {
  if (mode_ == Mode::Refused) return;
  const double expected = static_cast<double>(inputCount) / ratio_ + 1;
  // The count comes from a file header, which may lie; never reserve more than ~1 GiB on it.
  if (expected < 268435456.0) out_.reserve(static_cast<std::size_t>(expected));
}

void StreamResampler::push(const float* samples, std::size_t count) {
  if (mode_ == Mode::Refused || invalidSample_) return;
  // The engine refuses a signal with any NaN or infinity, also one that resampling would
  // skip over; note it here, because the resampled signal may no longer show it.
  if (!allFinite(samples, count)) {
    invalidSample_ = true;
    out_ = {};
    tail_ = {};
    return;
  }
  inCount_ += count;
  if (mode_ == Mode::PassThrough) {
    out_.insert(out_.end(), samples, samples + count);
    return;
  }
  tail_.insert(tail_.end(), samples, samples + count);
  emit(false);
}

void StreamResampler::finish() {
  if (invalidSample_) {
    // One invalid sample makes the engine refuse the signal in its own words.
    out_.assign(1, std::numeric_limits<float>::quiet_NaN());
    return;
  }
  if (mode_ == Mode::Resample) emit(true);
  tail_ = {};
}

namespace {

// The sum of one window of `width` input samples: the same additions in the same order as
// the general loop, with the width fixed at compile time where it is one of the common ones.
template <int W>
inline double windowSum(const float* window, long long width) {
  double sum = 0;
  if constexpr (W > 0) {
    for (int k = 0; k < W; ++k) sum += static_cast<double>(window[k]);
  } else {
    for (long long k = 0; k < width; ++k) sum += static_cast<double>(window[k]);
  }
  return sum;
}

// Out of line and called on slices of a piece rather than on the whole of it, for the same
// reason as the envelope's per-frame work: a web view's compiler swaps in optimised code
// for a function only when it is next called.
template <int W>
[[gnu::noinline]] std::size_t averageWindows(const float* input, std::size_t inputBase,
                                             double ratio, long long half, long long last,
                                             std::size_t from, std::size_t to, float* out) {
  const long long width = 2 * half + 1;
  const auto widthCount = static_cast<double>(width);
  std::size_t i = from;
  for (; i < to; ++i) {
    const double pos = static_cast<double>(i) * ratio;
    const auto down = static_cast<long long>(pos);  // pos >= 0: truncation is floor
    const long long c = pos - static_cast<double>(down) >= 0.5 ? down + 1 : down;
    if (c < half || c + half > last) break;
    const float* window = input + (static_cast<std::size_t>(c - half) - inputBase);
    *out++ = static_cast<float>(windowSum<W>(window, width) / widthCount);
  }
  return i;
}

}  // namespace

// Outputs from `from` on whose window lies wholly inside the input pushed so far: away from
// the signal's ends every window is full, so there is no clamping and no waiting to decide.
// Returns the first output it did not produce.
std::size_t StreamResampler::fullWindows(std::size_t from, std::size_t to, long long last) {
  const std::size_t done = out_.size();
  out_.resize(done + (to - from));
  float* out = out_.data() + done;
  const float* input = tail_.data();
  constexpr std::size_t SLICE = 8192;
  std::size_t end = from;
  for (std::size_t sliceEnd = from; end == sliceEnd && end < to;) {
    sliceEnd = std::min(to, end + SLICE);
    float* sliceOut = out + (end - from);
    switch (half_) {
      case 1: end = averageWindows<3>(input, base_, ratio_, half_, last, end, sliceEnd, sliceOut); break;
      case 2: end = averageWindows<5>(input, base_, ratio_, half_, last, end, sliceEnd, sliceOut); break;
      default: end = averageWindows<0>(input, base_, ratio_, half_, last, end, sliceEnd, sliceOut); break;
    }
  }
  out_.resize(done + (end - from));
  return end;
}

// Output i sits at input position i·ratio: downsampling averages the 2·half+1 input samples
// around its nearest input sample, otherwise it interpolates between the two around it.
// Until the end of the signal is known, an output waits for every input sample it reads.
void StreamResampler::emit(bool atEnd) {
  const double wanted = std::floor(static_cast<double>(inCount_) / ratio_);
  const std::size_t available = wanted > 0 ? static_cast<std::size_t>(wanted) : 0;
  const long long last = static_cast<long long>(inCount_) - 1;
  const auto at = [&](long long k) { return static_cast<double>(tail_[k - base_]); };
  for (; next_ < available; ++next_) {
    if (half_ > 0) {
      next_ = fullWindows(next_, available, last);
      if (next_ == available) break;
    }
    const double pos = static_cast<double>(next_) * ratio_;
    // pos is never negative, so truncation is floor: the same integers as the engine's
    // floor and roundHalfUp, without a library call per sample.
    const auto down = static_cast<long long>(pos);
    if (half_ == 0) {
      const long long i0 = down;
      if (!atEnd && i0 + 1 > last) break;
      const double f = pos - static_cast<double>(i0);
      const double a = i0 <= last ? at(i0) : 0.0;
      const double b = i0 + 1 <= last ? at(i0 + 1) : a;
      out_.push_back(static_cast<float>(a + (b - a) * f));
    } else {
      const long long c = pos - static_cast<double>(down) >= 0.5 ? down + 1 : down;
      if (!atEnd && c + half_ > last) break;
      const long long from = std::max(0LL, c - half_);
      const long long to = std::min(last, c + half_);
      double sum = 0;
      if (to >= from) {
        const float* window = &tail_[static_cast<std::size_t>(from) - base_];
        for (long long k = 0; k <= to - from; ++k) sum += static_cast<double>(window[k]);
      }
      out_.push_back(to >= from ? static_cast<float>(sum / static_cast<double>(to - from + 1)) : 0.0f);
    }
  }

  // Drop the input no later output reads; compact only when that is at least half of what
  // is held, so that pushing stays linear in the signal's length.
  const double pos = static_cast<double>(next_) * ratio_;
  const long long firstNeeded = half_ == 0 ? static_cast<long long>(std::floor(pos))
                                           : static_cast<long long>(roundHalfUp(pos)) - half_;
  const auto keepFrom = static_cast<std::size_t>(std::clamp(
      firstNeeded, static_cast<long long>(base_), static_cast<long long>(inCount_)));
  const std::size_t drop = keepFrom - base_;
  if (drop > 0 && drop * 2 >= tail_.size()) {
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ = keepFrom;
  }
}

}  // namespace orlenna
