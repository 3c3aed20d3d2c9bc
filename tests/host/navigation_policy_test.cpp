// The page stays on its origin; only web addresses leave it, and only for the user's browser.
#include "shell/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <array>

namespace orlenna::shell {
namespace {

// The address that targets are compared with: scheme "orlenna" and host "app" make up its origin,
// and the path plays no part.
constexpr const char* page = "orlenna://app/";

TEST(NavigationPolicy, ThePageStaysOnItsOwnOrigin) {
  struct Case {
    const char* target;
    Verdict expected;
  };
  // Hosts must match whole, so "app.evil" and "app:8080" both differ from "app". What stands
  // before an @ is dropped first: "evil@app" leaves "app" and stays, while "app@evil" leaves
  // "evil" and is refused.
  const std::array<Case, 14> cases{{
      {"orlenna://app/index.html", Verdict::stay},
      {"orlenna://app/index.html#tempo", Verdict::stay},
      {"ORLENNA://APP/index.html?x=1", Verdict::stay},
      {"orlenna://app", Verdict::stay},
      {"orlenna://other/index.html", Verdict::refuse},
      {"orlenna://app.evil/index.html", Verdict::refuse},
      {"orlenna://app:8080/index.html", Verdict::refuse},
      {"orlenna://evil@app/index.html", Verdict::stay},  // credentials do not change the host
      {"orlenna://app@evil/index.html", Verdict::refuse},
      {"file:///home/user/song.wav", Verdict::refuse},  // a file dropped outside the drop zone
      {"https://example.com/", Verdict::refuse},
      {"about:blank", Verdict::refuse},
      {"javascript:alert(1)", Verdict::refuse},
      {"not a url", Verdict::refuse},
  }};
  for (const auto& [target, expected] : cases) EXPECT_EQ(decide_navigation(page, target), expected) << target;
}

TEST(NavigationPolicy, NewBrowsingContextsOpenOnlyWebAddressesInTheBrowser) {
  struct Case {
    const char* target;
    Verdict expected;
  };
  // Here the page's address is not even passed in, and its own pages are refused like the rest.
  // "https:no-slashes" shows that a web scheme alone is not enough. The array's size must follow
  // its rows: too small does not compile, too large leaves a null target.
  const std::array<Case, 9> cases{{
      {"https://buymeacoffee.com/quorbit", Verdict::open_in_browser},
      {"HTTP://example.com/path?q=1", Verdict::open_in_browser},
      {"file:///etc/passwd", Verdict::refuse},
      {"orlenna://app/index.html", Verdict::refuse},
      {"javascript:alert(1)", Verdict::refuse},
      {"mailto:someone@example.com", Verdict::refuse},
      {"blob:orlenna://app/1234", Verdict::refuse},
      {"https:no-slashes", Verdict::refuse},
      {"", Verdict::refuse},
  }};
  for (const auto& [target, expected] : cases) EXPECT_EQ(decide_new_browsing_context(target), expected) << target;
}

TEST(NavigationPolicy, OriginsIgnoreCaseCredentialsAndPath) {
  // The scheme and host are lowered, "User:pw@" and all from the path on are cut, and the port
  // stays even though 443 is the usual one for https.
  EXPECT_EQ(origin_of("HTTPS://User:pw@Example.COM:443/a/b?c#d"), (Origin{"https", "example.com:443"}));
  EXPECT_EQ(origin_of("about:blank"), (Origin{"about", ""}));
  EXPECT_EQ(origin_of("/relative/path"), std::nullopt);
  // A scheme cannot begin with a digit, so there is no origin at all, unlike about:blank, which
  // has a scheme and an empty host.
  EXPECT_EQ(origin_of("1http://x"), std::nullopt);
}

}  // namespace
}  // namespace orlenna::shell
