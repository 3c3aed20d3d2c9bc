// A dying page is brought back once; dying again soon after leaves the user a choice instead of a loop.
#include "shell/page_recovery.hpp"

#include <gtest/gtest.h>

namespace orlenna::shell {
namespace {

using std::chrono::seconds;
const RecoveryClock::time_point start{};

TEST(PageRecovery, AFirstDeathReloads) {
  PageRecovery recovery;
  EXPECT_EQ(recovery.on_death(start + seconds(5)), AfterDeath::reload);
}

TEST(PageRecovery, DeathSoonAfterTheReloadStaysOnTheMessage) {
  PageRecovery recovery;
  ASSERT_EQ(recovery.on_death(start), AfterDeath::reload);
  EXPECT_EQ(recovery.on_death(start + seconds(3)), AfterDeath::stay_on_message);
  // Once the user tries again, the next death soon after stays too; a later one reloads.
  recovery.on_reload(start + seconds(60));
  EXPECT_EQ(recovery.on_death(start + seconds(60) + repeat_window - seconds(1)), AfterDeath::stay_on_message);
  recovery.on_reload(start + seconds(500));
  EXPECT_EQ(recovery.on_death(start + seconds(500) + repeat_window), AfterDeath::reload);
}

TEST(PageRecovery, DeathsFarApartEachReload) {
  PageRecovery recovery;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(recovery.on_death(start + i * (repeat_window + seconds(1))), AfterDeath::reload) << i;
}

TEST(PageRecovery, OnlyTheMessagesOwnAddressesAreActions) {
  const char* page = "orlenna://app/";
  for (const auto action : {RecoveryAction::try_again, RecoveryAction::start_afresh})
    EXPECT_EQ(recovery_action(page, recovery_action_url(page, action)), action);
  EXPECT_FALSE(recovery_action(page, "orlenna://app/index.html"));
  EXPECT_FALSE(recovery_action(page, "orlenna://other/recovery/try-again"));
  EXPECT_FALSE(recovery_action(page, "orlenna://app/recovery/try-again?x"));
}

TEST(PageRecovery, OnlyTheStuckMessageOffersTheActions) {
  const char* page = "orlenna://app/";
  const std::string stuck = stuck_message_html(page);
  for (const auto action : {RecoveryAction::try_again, RecoveryAction::start_afresh})
    EXPECT_NE(stuck.find("href=\"" + recovery_action_url(page, action) + "\""), std::string::npos);
  EXPECT_EQ(reloading_message_html().find("href="), std::string::npos);
}

// The web view's own fatal errors end the program with a sentence that says what happened.
TEST(PageRecovery, TheWebViewsOwnEndIsSaidInWords) {
  EXPECT_EQ(web_view_fatal_message("readPIDFromPeer: Unexpected short read from PID socket."),
            "the page's process ended as it was starting, which the web view cannot survive "
            "(readPIDFromPeer: Unexpected short read from PID socket.); the settings were saved with every change");
  EXPECT_TRUE(web_view_fatal_message("Failed to read pid from child process").starts_with("the page's process ended"));
  EXPECT_EQ(web_view_fatal_message("Unable to spawn a new child process: no such file"),
            "the web view failed (Unable to spawn a new child process: no such file); the settings were saved "
            "with every change");
}

}  // namespace
}  // namespace orlenna::shell
