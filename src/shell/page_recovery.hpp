// What the window does when the page's process ends or stops answering: it says so and loads the
// page again, which finds its saved state where it left it. A page that dies again soon after
// coming back would most likely die the same way (say, on something in its saved state), so then
// the window stays on a message that lets the user try again or start afresh.
// Kept apart from the toolkit so that the tests can reach every rule and every platform says the same.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orlenna::shell {

using RecoveryClock = std::chrono::steady_clock;

// A death this soon after the page was last brought back counts as the same trouble again.
inline constexpr std::chrono::seconds repeat_window{120};
// How long the page may go without answering, once the web view reports it unresponsive (which
// it does after a few seconds of its own), before its process is ended.
inline constexpr std::chrono::seconds hang_limit{10};
// How long the message shows before the page is loaded again: long enough to be read.
inline constexpr std::chrono::milliseconds message_time{1500};

enum class AfterDeath { reload, stay_on_message };

class PageRecovery {
 public:
  // The page's process has ended.
  AfterDeath on_death(RecoveryClock::time_point now);
  // The page is loaded again at the user's request.
  void on_reload(RecoveryClock::time_point now);

 private:
  std::optional<RecoveryClock::time_point> last_reload_;
};

// The buttons of the message are links to addresses on the page's own origin, which the shell takes
// instead of loading them.
enum class RecoveryAction { try_again, start_afresh };
std::string recovery_action_url(std::string_view page_url, RecoveryAction action);
std::optional<RecoveryAction> recovery_action(std::string_view page_url, std::string_view target_url);

// What the program says as it ends when the web view itself cannot go on (it reports that as a fatal
// error, which would otherwise end the program with a trap). Its best known case: the page's
// process dies before it has told the web view who it is, which the web view takes as its own end.
std::string web_view_fatal_message(std::string_view reported);

// The two messages, as whole HTML documents.
std::string reloading_message_html();
std::string stuck_message_html(std::string_view page_url);

}  // namespace orlenna::shell
