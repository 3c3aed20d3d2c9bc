/*
 * Decides whether a page whose process ended is loaded again, and builds the messages and button
 * addresses that go with the answer. PageRecovery remembers just the time of the last reload, and
 * each death is measured against it. The message's links and their recognition both go through
 * recovery_action_url, so an address that is written is also the one that is matched.
 */
#include "shell/page_recovery.hpp"

#include <array>
#include <utility>

namespace orlenna::shell {
namespace {

// These paths are appended with no separator, so a slash before them has to come from page_url.
constexpr std::array<std::pair<RecoveryAction, std::string_view>, 2> action_paths{{
    {RecoveryAction::try_again, "recovery/try-again"},
    {RecoveryAction::start_afresh, "recovery/start-afresh"},
}};

// In the page's own colours, so that the window does not change its look while the page is away.
constexpr std::string_view message_head = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Orlenna Calculator</title>
<style>
body { margin: 0; min-height: 100vh; display: grid; place-items: center; background: #f2ebdb; color: #26221c;
  font: 15px/1.5 system-ui, sans-serif; }
main { max-width: 34em; padding: 24px; text-align: center; }
h1 { font-size: 20px; margin: 0 0 8px; }
p { margin: 0 0 16px; }
.note { color: #5c5346; font-size: 13px; }
a { display: inline-block; margin: 0 6px; padding: 8px 16px; border: 1px solid #b9ad94; border-radius: 8px;
  background: #fbf8f1; color: #26221c; text-decoration: none; font-weight: 600; }
a:hover, a:focus-visible { border-color: #26221c; }
a.first { background: #26221c; color: #fbf8f1; border-color: #26221c; }
</style></head><body><main>
)";
constexpr std::string_view message_tail = "</main></body></html>\n";

}  // namespace

AfterDeath PageRecovery::on_death(RecoveryClock::time_point now) {
  // With the window of 120 s, a first death at 0 s reloads and notes that time. A death at 119 s
  // stays on the message and leaves the note at 0 s, while one at exactly 120 s reloads.
  if (last_reload_ && now - *last_reload_ < repeat_window) return AfterDeath::stay_on_message;
  last_reload_ = now;
  return AfterDeath::reload;
}

// Starts the window without a death: a page the user brought back that dies within it goes
// straight to the message with buttons.
void PageRecovery::on_reload(RecoveryClock::time_point now) { last_reload_ = now; }

std::string recovery_action_url(std::string_view page_url, RecoveryAction action) {
  for (const auto& [known, path] : action_paths)
    if (known == action) return std::string(page_url) + std::string(path);
  return std::string(page_url);
}

// The whole address has to match: with a query or fragment added it gives nullopt, and the GTK
// handler then leaves the navigation to others.
std::optional<RecoveryAction> recovery_action(std::string_view page_url, std::string_view target_url) {
  for (const auto& [action, path] : action_paths)
    if (target_url == recovery_action_url(page_url, action)) return action;
  return std::nullopt;
}

std::string web_view_fatal_message(std::string_view reported) {
  // Matched at the start of the text only; the reported words are kept in brackets in both cases.
  const bool died_starting =
      reported.starts_with("readPIDFromPeer") || reported.starts_with("Failed to read pid from child process");
  const std::string what = died_starting ? "the page's process ended as it was starting, which the web view cannot "
                                           "survive"
                                         : "the web view failed";
  return what + " (" + std::string(reported) + "); the settings were saved with every change";
}

std::string reloading_message_html() {
  return std::string(message_head) +
         "<h1>The calculator stopped working</h1>\n"
         "<p>It is starting again, with your settings as you left them.</p>\n" +
         std::string(message_tail);
}

std::string stuck_message_html(std::string_view page_url) {
  return std::string(message_head) +
         "<h1>The calculator stopped working again</h1>\n"
         "<p>It stopped twice, soon after starting. Something it saved may be what stops it.</p>\n"
         "<p><a class=\"first\" href=\"" + recovery_action_url(page_url, RecoveryAction::try_again) +
         "\">Try again</a><a href=\"" + recovery_action_url(page_url, RecoveryAction::start_afresh) +
         "\">Start afresh…</a></p>\n"
         "<p class=\"note\">Starting afresh forgets what the calculator saved: the tempo, every tool's settings "
         "and the progression.</p>\n" +
         std::string(message_tail);
}

}  // namespace orlenna::shell
