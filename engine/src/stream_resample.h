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
  // True once a NaN or an infinity was pushed: the output is then that one invalid sample.
  bool sawInvalidSample() const { return invalidSample_; }
  // True when the rate is one the engine refuses; nothing is kept.
  bool refused() const { return mode_ == Mode::Refused; }

  // Moves the samples produced so far to `sink` (anything with append(const float*, size_t)),
  // so that a caller keeping only part of a long signal never holds all of it.
  template <class Sink>
  void drainTo(Sink& sink) {
    sink.append(out_.data(), out_.size());
    out_.clear();
  }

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
