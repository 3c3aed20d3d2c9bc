#include "stream_resample.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "constants.h"
#include "input_check.h"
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
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(samples[i])) {
      invalidSample_ = true;
      out_ = {};
      tail_ = {};
      return;
    }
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

// Output i sits at input position i·ratio: downsampling averages the 2·half+1 input samples
// around its nearest input sample, otherwise it interpolates between the two around it.
// Until the end of the signal is known, an output waits for every input sample it reads.
void StreamResampler::emit(bool atEnd) {
  const double wanted = std::floor(static_cast<double>(inCount_) / ratio_);
  const std::size_t available = wanted > 0 ? static_cast<std::size_t>(wanted) : 0;
  const long long last = static_cast<long long>(inCount_) - 1;
  const auto at = [&](long long k) { return static_cast<double>(tail_[k - base_]); };
  const long long width = 2 * half_ + 1;
  const auto widthCount = static_cast<double>(width);

  for (; next_ < available; ++next_) {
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
      if (c >= half_ && c + half_ <= last) {
        // Away from the signal's ends every window is full: a fixed count and no clamping.
        const float* window = &tail_[static_cast<std::size_t>(c - half_) - base_];
        double sum = 0;
        for (long long k = 0; k < width; ++k) sum += static_cast<double>(window[k]);
        out_.push_back(static_cast<float>(sum / widthCount));
        continue;
      }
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
