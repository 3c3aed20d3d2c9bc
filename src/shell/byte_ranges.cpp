#include "shell/byte_ranges.hpp"

#include <limits>

namespace orlenna::shell {
namespace {

constexpr std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A range unit is an HTTP token.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !is_digit(c) && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool is_bytes(std::string_view unit) {
  constexpr std::string_view bytes = "bytes";
  if (unit.size() != bytes.size()) return false;
  for (std::size_t i = 0; i < unit.size(); ++i)
    if ((unit[i] | 0x20) != bytes[i]) return false;
  return true;
}

// Decimal digits only (no sign, no hexadecimal, no spaces). A number too large for 64 bits stays
// "larger than any file" rather than wrapping round to a small one.
std::optional<std::uint64_t> number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    value = value > (huge - digit) / 10 ? huge : value * 10 + digit;
  }
  return value;
}

// One element of the range set, clamped to the file: "first-last", "first-" or "-suffix".
// Nothing when it is malformed; `unsatisfiable` when it is well formed but selects no byte.
std::optional<RangeAnswer> one_range(std::string_view spec, std::uint64_t size) {
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view before = spec.substr(0, dash);
  const std::string_view after = spec.substr(dash + 1);
  const RangeAnswer none{RangeVerdict::unsatisfiable};
  if (before.empty()) {  // the last `suffix` bytes
    const auto suffix = number(after);
    if (!suffix) return std::nullopt;
    if (*suffix == 0 || size == 0) return none;
    return RangeAnswer{RangeVerdict::part, *suffix >= size ? 0 : size - *suffix, size - 1};
  }
  const auto first = number(before);
  if (!first) return std::nullopt;
  std::uint64_t last = huge;
  if (!after.empty()) {
    const auto given = number(after);
    if (!given || *given < *first) return std::nullopt;  // "5-4" is no range at all
    last = *given;
  }
  if (*first >= size) return none;
  return RangeAnswer{RangeVerdict::part, *first, last < size - 1 ? last : size - 1};
}

}  // namespace

RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t size) {
  const RangeAnswer whole{RangeVerdict::whole};
  const RangeAnswer refused{RangeVerdict::unsatisfiable};
  if (!header) return whole;
  const std::string_view text = trimmed(*header);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || !is_token(text.substr(0, equals))) return refused;
  // Another unit is one this server does not know; the standard has it ignored.
  if (!is_bytes(text.substr(0, equals))) return whole;

  std::optional<RangeAnswer> chosen;
  std::size_t satisfiable = 0;
  bool any = false;
  std::string_view rest = text.substr(equals + 1);
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view element = trimmed(rest.substr(0, comma));
    if (!element.empty()) {  // empty list elements are allowed, and mean nothing
      any = true;
      const auto range = one_range(element, size);
      if (!range) return refused;
      if (range->verdict == RangeVerdict::part && satisfiable++ == 0) chosen = range;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (!any || satisfiable == 0) return refused;
  // Several ranges would take a multipart body, which nothing here asks for; the standard lets a
  // server send the whole file instead, and the file is streamed in pieces either way.
  if (satisfiable > 1) return whole;
  return *chosen;
}

std::string content_range(const RangeAnswer& part, std::uint64_t size) {
  return "bytes " + std::to_string(part.first) + "-" + std::to_string(part.last) + "/" + std::to_string(size);
}

std::string unsatisfied_range(std::uint64_t size) { return "bytes */" + std::to_string(size); }

}  // namespace orlenna::shell
