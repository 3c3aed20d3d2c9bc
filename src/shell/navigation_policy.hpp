// Where the web view may go. The page is a closed world: it stays on its own origin, and a link meant
// for a new browsing context goes to the user's browser, only when it is a web address. Kept apart
// from the toolkit so that every platform's shell asks the same questions and the tests can too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlenna::shell {

struct Origin {
  std::string scheme;     // lower case, without ":"
  std::string authority;  // lower-case host with its port, if any; empty for addresses without "//"

  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(std::string_view url);

enum class Verdict { stay, refuse, open_in_browser };

// A navigation inside the web view, whatever started it: a link, a script, a dropped file.
Verdict decide_navigation(std::string_view page_url, std::string_view target_url);

// A link with a target such as "_blank", or window.open.
Verdict decide_new_browsing_context(std::string_view target_url);

}  // namespace orlenna::shell
