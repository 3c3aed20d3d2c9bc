#include "stream_resample.h"

#include <algorithm>
#include <cmath>

namespace orlenna {

namespace {
constexpr double kWorkingRate = 22050;
}

StreamResampler::StreamResampler(double sampleRate) : inRate_(sampleRate), outRate_(kWorkingRate) {
  // A rate the engine refuses is passed through untouched so that the engine, not this
  // class, decides and words the refusal.
  passThrough_ = !(std::isfinite(sampleRate) && sampleRate > 0) ||
                 std::fabs(sampleRate - kWorkingRate) < 1;
  if (passThrough_) return;
  ratio_ = sampleRate / kWorkingRate;
  half_ = ratio_ > 1.5 ? static_cast<long>(std::floor(ratio_ / 2)) : 0;
}

void StreamResampler::push(const float* samples, std::size_t count) {
  inCount_ += count;
  if (passThrough_) {
    out_.insert(out_.end(), samples, samples + count);
    return;
  }
  tail_.insert(tail_.end(), samples, samples + count);
  emit(false);
}

void StreamResampler::finish() {
  if (!passThrough_) emit(true);
  tail_ = {};
}

// Output i sits at input position i·ratio; downsampling averages the 2·half+1 input samples
// around its nearest input sample, otherwise it interpolates between the two around it.
// Until the end of the signal is known, an output waits for every input sample it reads.
void StreamResampler::emit(bool atEnd) {
  const double total = static_cast<double>(inCount_) / ratio_;
  const std::size_t available = total > 0 ? static_cast<std::size_t>(std::floor(total)) : 0;
  const auto at = [&](std::size_t k) { return static_cast<double>(tail_[k - base_]); };

  for (; next_ < available; ++next_) {
    const double pos = static_cast<double>(next_) * ratio_;
    if (half_ == 0) {
      const auto i0 = static_cast<std::size_t>(std::floor(pos));
      if (!atEnd && i0 + 1 >= inCount_) break;
      const double f = pos - static_cast<double>(i0);
      const double a = i0 < inCount_ ? at(i0) : 0.0;
      const double b = i0 + 1 < inCount_ ? at(i0 + 1) : a;
      out_.push_back(static_cast<float>(a + (b - a) * f));
    } else {
      const auto c = static_cast<long long>(std::floor(pos + 0.5));
      if (!atEnd && static_cast<std::size_t>(c + half_) >= inCount_) break;
      const long long lo = std::max<long long>(0, c - half_);
      const long long hi = std::min<long long>(static_cast<long long>(inCount_) - 1, c + half_);
      double sum = 0;
      long long n = 0;
      for (long long k = lo; k <= hi; ++k, ++n) sum += at(static_cast<std::size_t>(k));
      out_.push_back(n > 0 ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f);
    }
  }

  // Drop the input no later output can read; compact only now and then so that pushing
  // stays linear in the signal length.
  const double pos = static_cast<double>(next_) * ratio_;
  const long long firstNeeded =
      half_ == 0 ? static_cast<long long>(std::floor(pos))
                 : static_cast<long long>(std::floor(pos + 0.5)) - half_;
  const std::size_t keepFrom = static_cast<std::size_t>(
      std::clamp<long long>(firstNeeded, static_cast<long long>(base_), static_cast<long long>(inCount_)));
  const std::size_t drop = keepFrom - base_;
  if (drop > 0 && drop * 2 >= tail_.size()) {
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ = keepFrom;
  }
}

}  // namespace orlenna
