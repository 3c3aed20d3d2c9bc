// The waveform overview the page draws, gathered as the mono mix streams past: the largest
// absolute sample of each of OVERVIEW_COLUMNS equal stretches of the whole signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlenna {

class Overview {
 public:
  // `expectedCount` is the length the signal is announced to have, 0 when unknown.
  explicit Overview(std::uint64_t expectedCount);

  void add(const float* mono, std::size_t count);

  // The columns for the `count` samples added. Those of the page's peakEnvelope when the
  // announced length was right; otherwise every column boundary is within one bucket
  // (a 1/BUCKETS_PER_COLUMN of a column) of the page's.
  std::vector<float> columns() const;

  static constexpr std::size_t BUCKETS_PER_COLUMN = 16;

 private:
  void closeBucket();
  std::uint64_t columnEnd(std::size_t column) const;

  std::uint64_t count_ = 0;

  // Columns laid out for the announced length, as the page lays them out for the real one.
  std::uint64_t expected_;
  double step_ = 0;
  std::vector<float> exact_;
  std::size_t column_ = 0;
  std::uint64_t columnEnd_ = 0;

  // Maxima of buckets of bucketSize_ samples (a power of two that doubles as the signal
  // grows, so they never number more than twice the columns' worth): the overview when the
  // announced length was wrong.
  std::vector<float> buckets_;
  std::uint64_t bucketSize_ = 1;
  std::uint64_t bucketFill_ = 0;
  float bucketPeak_ = 0;
};

}  // namespace orlenna
