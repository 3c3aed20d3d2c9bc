#include "overview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "orlenna/stream.h"

namespace orlenna {

namespace {

constexpr std::size_t MAX_BUCKETS = 2 * Overview::BUCKETS_PER_COLUMN * OVERVIEW_COLUMNS;

// The largest magnitude among `count` samples, as the page finds it (a NaN never raises a
// peak). The magnitudes of finite floats and infinity order as their bit patterns do, so the
// usual case is a maximum of integers, taken a vector at a time; a NaN sends it to the
// page's own loop.
float peakOf(const float* mono, std::size_t count) {
  std::int32_t top = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t bits;
    std::memcpy(&bits, mono + i, sizeof bits);
    bits &= 0x7fffffff;
    top = bits > top ? bits : top;
  }
  if (top > 0x7f800000) {
    float peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const float v = std::fabs(mono[i]);
      if (v > peak) peak = v;
    }
    return peak;
  }
  float peak;
  std::memcpy(&peak, &top, sizeof peak);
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

// One pass: the samples go in runs that end at the next bucket or column boundary, and each
// run's peak raises both its bucket and its column.
void Overview::add(const float* mono, std::size_t count) {
  while (count > 0) {
    std::uint64_t run = std::min<std::uint64_t>(count, bucketSize_ - bucketFill_);
    bool inColumn = false;
    if (count_ < expected_) {
      while (count_ >= columnEnd_ && column_ + 1 < OVERVIEW_COLUMNS) columnEnd_ = columnEnd(++column_);
      // The last column may end a sample short of the signal (the page's rounding): such
      // samples belong to no column.
      if (count_ < columnEnd_) {
        inColumn = true;
        run = std::min(run, columnEnd_ - count_);
      }
    }
    const auto take = static_cast<std::size_t>(run);
    const float peak = peakOf(mono, take);
    if (inColumn) exact_[column_] = std::max(exact_[column_], peak);
    bucketPeak_ = std::max(bucketPeak_, peak);
    bucketFill_ += take;
    count_ += take;
    mono += take;
    count -= take;
    if (bucketFill_ == bucketSize_) closeBucket();
  }
}

void Overview::closeBucket() {
  buckets_.push_back(bucketPeak_);
  bucketPeak_ = 0;
  bucketFill_ = 0;
  if (buckets_.size() < MAX_BUCKETS) return;
  // Pairs merge into buckets twice as long.
  for (std::size_t i = 0; i < MAX_BUCKETS / 2; ++i) buckets_[i] = std::max(buckets_[2 * i], buckets_[2 * i + 1]);
  buckets_.resize(MAX_BUCKETS / 2);
  bucketSize_ *= 2;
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
