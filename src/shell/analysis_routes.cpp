/*
 * Turns a request path into a kind, a token and, for a preview window, two numbers, by matching
 * prefixes and splitting at slashes. Preview paths have a parser of their own, since they may
 * carry a range; the other three share one loop. A rule that fails gives a default
 * AnalysisRequest, whose kind is not_ours. The token is a view into the caller's path, whose
 * characters must outlive the answer.
 */
#include "shell/analysis_routes.hpp"

#include <charconv>
#include <optional>
#include <utility>

namespace orlenna::shell {
namespace {

constexpr std::string_view preview_prefix = "/preview/";
constexpr std::string_view progress_prefix = "/progress/";
constexpr std::string_view cancel_prefix = "/cancel/";
constexpr std::string_view overview_prefix = "/overview/";

// Plain decimal digits only: no sign, no spaces, nothing after.
std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit and reports overflow in error, so
  // "12x" and 18446744073709551616 both give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The token after `prefix`, alone: no further path.
std::optional<std::string_view> token_after(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix)) return std::nullopt;
  const std::string_view token = path.substr(prefix.size());
  if (token.empty() || token.find('/') != std::string_view::npos) return std::nullopt;
  return token;
}

AnalysisRequest preview_request(std::string_view rest) {
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos)
    return rest.empty() ? AnalysisRequest{} : AnalysisRequest{AnalysisRequestKind::preview_format, rest};
  const std::string_view token = rest.substr(0, slash);
  const std::string_view range = rest.substr(slash + 1);
  const std::size_t between = range.find('/');
  if (token.empty() || between == std::string_view::npos) return {};
  const auto first = decimal(range.substr(0, between));
  // A further slash, as in "abc/0/4096/1", ends up in the count's text "4096/1", which decimal
  // refuses.
  const auto count = decimal(range.substr(between + 1));
  if (!first || !count) return {};
  return {AnalysisRequestKind::preview_window, token, *first, *count};
}

}  // namespace

AnalysisRequest route_analysis_request(std::string_view path) {
  if (path.starts_with(preview_prefix)) return preview_request(path.substr(preview_prefix.size()));
  for (const auto& [prefix, kind] : {std::pair{progress_prefix, AnalysisRequestKind::progress},
                                     std::pair{cancel_prefix, AnalysisRequestKind::cancel},
                                     std::pair{overview_prefix, AnalysisRequestKind::overview}}) {
    if (!path.starts_with(prefix)) continue;
    const auto token = token_after(path, prefix);
    // A bad token settles the matter here: no later prefix could match the same path.
    return token ? AnalysisRequest{kind, *token} : AnalysisRequest{};
  }
  return {};
}

}  // namespace orlenna::shell
