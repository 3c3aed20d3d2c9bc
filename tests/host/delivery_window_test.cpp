// No more than the window is ever in flight to the page's process, and every answer from it opens
// the window by what it confirms, never by more.
#include "shell/delivery_window.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlenna::shell {
namespace {

constexpr std::uint64_t piece = 8192;

TEST(DeliveryWindow, ClosesWhenTheWindowIsInFlightAndOpensByWhatArrived) {
  DeliveryWindow window(8 * piece);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(window.open());
    window.handed_over(piece);
  }
  EXPECT_FALSE(window.should_ask()) << "less than half the window in flight";
  window.handed_over(piece);
  ASSERT_TRUE(window.should_ask());
  const auto first_mark = window.ask();
  EXPECT_FALSE(window.should_ask()) << "one question at a time";
  while (window.open()) window.handed_over(piece);
  EXPECT_EQ(window.in_flight(), 8 * piece);
  window.answered(first_mark);
  EXPECT_EQ(window.in_flight(), 4 * piece) << "only what was handed over before the question";
  EXPECT_TRUE(window.open());
  EXPECT_TRUE(window.should_ask());
}

TEST(DeliveryWindow, AnOldAnswerNeverTakesBackWhatANewerOneConfirmed) {
  DeliveryWindow window(4 * piece);
  window.handed_over(2 * piece);
  const auto early = window.ask();
  window.answered(early);
  window.handed_over(2 * piece);
  const auto late = window.ask();
  window.answered(late);
  window.answered(early);
  EXPECT_EQ(window.in_flight(), 0u);
}

TEST(DeliveryWindow, AStreamLargerThanTheWindowGoesThroughWithAnswers) {
  DeliveryWindow window(16 * piece);
  std::uint64_t delivered = 0;
  std::uint64_t most_in_flight = 0;
  std::uint64_t asked = 0;
  bool question_out = false;
  for (int step = 0; delivered < 1000 * piece; ++step) {
    if (window.open()) {
      window.handed_over(piece);
      delivered += piece;
    }
    if (window.should_ask()) {
      asked = window.ask();
      question_out = true;
    } else if (question_out && step % 3 == 0) {  // the page's process answers a few pieces later
      window.answered(asked);
      question_out = false;
    }
    most_in_flight = std::max(most_in_flight, window.in_flight());
  }
  EXPECT_LE(most_in_flight, 16 * piece);
}

}  // namespace
}  // namespace orlenna::shell
