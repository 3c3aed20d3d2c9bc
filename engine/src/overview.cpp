#include "overview.h"

#include <algorithm>
#include <cmath>

#include "orlenna/stream.h"

namespace orlenna {

namespace {

constexpr std::size_t MAX_BUCKETS = 2 * Overview::BUCKETS_PER_COLUMN * OVERVIEW_COLUMNS;

// The page's comparison: a NaN never raises a peak.
inline float raise(float peak, float sample) {
  const float v = std::fabs(sample);
  return v > peak ? v : peak;
}

float peakOf(const float* mono, std::size_t count, float peak) {
  for (std::size_t i = 0; i < count; ++i) peak = raise(peak, mono[i]);
  return peak;
}

}  // namespace

Overview::Overview(std::uint64_t expectedCount) : expected_(expectedCount) {
  if (expected_ > 0) {
    // The page's arithmetic: step = length / columns, column c from floor(c * step) up to
    // min(length, floor((c + 1) * step)).
    step_ = static_cast<double>(expected_) / static_cast<double>(OVERVIEW_COLUMNS);
    exact_.assign(OVERVIEW_COLUMNS, 0.0f);
    columnEnd_ = columnEnd(0);
  }
  buckets_.reserve(MAX_BUCKETS);
}

std::uint64_t Overview::columnEnd(std::size_t column) const {
  const double end = std::floor(static_cast<double>(column + 1) * step_);
  return std::min(expected_, static_cast<std::uint64_t>(end));
}

void Overview::add(const float* mono, std::size_t count) {
  if (count_ < expected_) addExact(mono, static_cast<std::size_t>(std::min<std::uint64_t>(count, expected_ - count_)));
  addToBuckets(mono, count);
  count_ += count;
}

// Samples count_ .. count_ + count, all before the announced end.
void Overview::addExact(const float* mono, std::size_t count) {
  std::uint64_t at = count_;
  while (count > 0) {
    while (at >= columnEnd_ && column_ + 1 < OVERVIEW_COLUMNS) columnEnd_ = columnEnd(++column_);
    // The last column may end a sample short of the signal (the page's rounding): such
    // samples belong to no column.
    if (at >= columnEnd_) return;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, columnEnd_ - at));
    exact_[column_] = peakOf(mono, take, exact_[column_]);
    mono += take;
    count -= take;
    at += take;
  }
}

void Overview::addToBuckets(const float* mono, std::size_t count) {
  while (count > 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, bucketSize_ - bucketFill_));
    bucketPeak_ = peakOf(mono, take, bucketPeak_);
    bucketFill_ += take;
    mono += take;
    count -= take;
    if (bucketFill_ < bucketSize_) break;
    buckets_.push_back(bucketPeak_);
    bucketPeak_ = 0;
    bucketFill_ = 0;
    if (buckets_.size() == MAX_BUCKETS) {
      // Pairs merge into buckets twice as long; the one being filled is still empty.
      for (std::size_t i = 0; i < MAX_BUCKETS / 2; ++i)
        buckets_[i] = std::max(buckets_[2 * i], buckets_[2 * i + 1]);
      buckets_.resize(MAX_BUCKETS / 2);
      bucketSize_ *= 2;
    }
  }
}

std::vector<float> Overview::columns() const {
  if (count_ == expected_ && expected_ > 0) return exact_;
  std::vector<float> out(OVERVIEW_COLUMNS, 0.0f);
  if (count_ == 0) return out;
  std::vector<float> all = buckets_;
  if (bucketFill_ > 0) all.push_back(bucketPeak_);
  const double step = static_cast<double>(count_) / static_cast<double>(OVERVIEW_COLUMNS);
  for (std::size_t c = 0; c < OVERVIEW_COLUMNS; ++c) {
    const auto from = static_cast<std::uint64_t>(std::floor(static_cast<double>(c) * step));
    const std::uint64_t to =
        std::min(count_, static_cast<std::uint64_t>(std::floor(static_cast<double>(c + 1) * step)));
    if (from >= to) continue;
    float peak = 0;
    for (std::uint64_t b = from / bucketSize_; b <= (to - 1) / bucketSize_; ++b) peak = std::max(peak, all[b]);
    out[c] = peak;
  }
  return out;
}

}  // namespace orlenna
