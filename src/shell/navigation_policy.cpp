/*
 * Reduces an address to a scheme and an authority, then answers both navigation questions from
 * that pair. An address that cannot be read, or that has no authority, ends in refusal. Nothing
 * here keeps state, so calls may come in any order.
 */
#include "shell/navigation_policy.hpp"

#include <algorithm>
#include <cctype>

namespace orlenna::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_scheme_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

}  // namespace

std::optional<Origin> origin_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])) ||
      !std::all_of(url.begin(), url.begin() + colon, is_scheme_char)) {
    return std::nullopt;
  }
  Origin origin{lower(url.substr(0, colon)), {}};
  auto rest = url.substr(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials are not part of where a page comes from, and "user@evil" must not pass for a host.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    origin.authority = lower(authority);
  }
  return origin;
}

Verdict decide_navigation(std::string_view page_url, std::string_view target_url) {
  const auto page = origin_of(page_url);
  const auto target = origin_of(target_url);
  // Two addresses without an authority, such as "about:blank" twice, compare equal, so the check
  // for an empty one is what refuses them.
  return page && target && *page == *target && !page->authority.empty() ? Verdict::stay : Verdict::refuse;
}

Verdict decide_new_browsing_context(std::string_view target_url) {
  const auto target = origin_of(target_url);
  if (!target || target->authority.empty()) return Verdict::refuse;
  return target->scheme == "http" || target->scheme == "https" ? Verdict::open_in_browser : Verdict::refuse;
}

}  // namespace orlenna::shell
