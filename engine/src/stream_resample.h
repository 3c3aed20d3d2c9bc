// Feeds a long signal to the engine piece by piece. The engine's resampler only looks at a
// few input samples around each output sample, so the working-rate signal can be produced
// while decoding, without ever holding the whole signal at its original rate. The output is
// sample for sample the one the engine would compute from the whole signal at once.
#pragma once

#include <cstddef>
#include <vector>

namespace orlenna {

class StreamResampler {
 public:
  explicit StreamResampler(double sampleRate);

  // Appends mono samples at the original rate.
  void push(const float* samples, std::size_t count);
  // Flushes the samples held back for the end of the signal; push() may not follow.
  void finish();

  // The signal collected so far and the rate to hand the engine with it: the working rate
  // after resampling, or the original rate when the engine would use the signal as it is.
  const std::vector<float>& output() const { return out_; }
  std::vector<float> takeOutput() { return std::move(out_); }
  double outputRate() const { return passThrough_ ? inRate_ : outRate_; }

  std::size_t inputCount() const { return inCount_; }

 private:
  void emit(bool atEnd);

  double inRate_;
  double outRate_;
  double ratio_ = 1;
  long half_ = 0;
  bool passThrough_ = false;  // same rate within 1 Hz, or a rate nothing can be made of

  std::vector<float> tail_;    // input samples still needed, tail_[0] is input index base_
  std::size_t base_ = 0;
  std::size_t inCount_ = 0;    // input samples pushed in all
  std::size_t next_ = 0;       // index of the next output sample
  std::vector<float> out_;
};

}  // namespace orlenna
