// How much of the lent files the program has handed to the web view for the page, against how much
// the page's process is known to have taken. The web view reads a scheme's answer to its end as fast
// as the answer gives, and queues every piece for the page's process however slowly that process
// takes them: without a limit here, a file read by a slow page is held in the program's memory whole,
// once for every reader. The program learns what has arrived by asking the page's process something
// through the same ordered channel (see lent_stream_gtk.cpp); the answer comes back only after every
// piece handed over before the question.
#pragma once

#include <cstdint>

namespace orlenna::shell {

class DeliveryWindow {
 public:
  explicit DeliveryWindow(std::uint64_t limit) : limit_(limit) {}

  // Another piece may be handed over.
  bool open() const { return in_flight() < limit_; }
  void handed_over(std::uint64_t bytes) { sent_ += bytes; }
  std::uint64_t in_flight() const { return sent_ - arrived_; }

  // Time to ask what has arrived: no question is out, and half the window is in flight, so that the
  // answer usually comes before the window closes.
  bool should_ask() const { return !asking_ && in_flight() >= limit_ / 2; }
  // A question goes out; its answer will confirm everything handed over until now.
  std::uint64_t ask() {
    asking_ = true;
    return sent_;
  }
  // The answer to the question that returned `mark`. A question that failed (the page went away)
  // is answered the same way: nothing is then left waiting for a process that will take nothing.
  void answered(std::uint64_t mark) {
    asking_ = false;
    if (mark > arrived_) arrived_ = mark;
  }

 private:
  std::uint64_t limit_;
  std::uint64_t sent_ = 0;
  std::uint64_t arrived_ = 0;
  bool asking_ = false;
};

}  // namespace orlenna::shell
