// Feeds a long signal to the engine piece by piece. The engine's resampler only looks at a
// few input samples around each output sample, so the working-rate signal can be produced
// while decoding, without ever holding the whole signal at its original rate. Handing the
// output to `analyze` with `outputRate()` gives the answer `analyze` gives for the whole
// signal at its original rate, bit for bit.
#pragma once

#include <cstddef>
#include <vector>

namespace orlenna {

class StreamResampler {
 public:
  explicit StreamResampler(double sampleRate);

  // Sizes the output for a signal of about this many input samples, so that collecting a
  // long signal does not briefly need twice its memory while the output grows.
  void reserve(std::size_t inputCount);

  // Appends mono samples at the original rate.
  void push(const float* samples, std::size_t count);
  // Flushes the samples held back for the end of the signal; push() may not follow.
  void finish();

  // The signal collected, and the rate to hand the engine with it: the working rate after
  // resampling, or the original rate when the engine would use the signal as it is.
  std::vector<float> takeOutput() { return std::move(out_); }
  double outputRate() const;

 private:
  enum class Mode {
    Resample,
    PassThrough,  // within 1 Hz of the working rate: the engine uses the signal unchanged
    Refused,      // a rate the engine refuses: nothing is kept, the engine words the refusal
  };

  void emit(bool atEnd);
  std::size_t fullWindows(std::size_t from, std::size_t to, long long last);

  double inRate_;
  Mode mode_ = Mode::Resample;
  double ratio_ = 1;
  long long half_ = 0;
  bool invalidSample_ = false;  // a NaN or infinity was pushed

  std::vector<float> tail_;  // input samples still needed; tail_[0] is input index base_
  std::size_t base_ = 0;
  std::size_t inCount_ = 0;  // input samples pushed in all
  std::size_t next_ = 0;     // index of the next output sample
  std::vector<float> out_;
};

}  // namespace orlenna
