// Which bytes of a lent file to send for a request's Range header (RFC 9110, sections 14.1 and
// 14.2). A media element streams and seeks in a file with these; a page can write any header it
// likes, so every header gets a definite answer, however large its numbers or odd its syntax.
// Kept apart from the toolkit: the HTTP library's own parser gives up on numbers past 2^63 and
// leaves such a request unanswered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlenna::shell {

enum class RangeVerdict {
  whole,          // 200 with the whole file: no Range header, a unit other than bytes, or several ranges
  part,           // 206 with one range, clamped to the file
  unsatisfiable,  // 416: a malformed header, or no range that starts inside the file
};

struct RangeAnswer {
  RangeVerdict verdict;
  std::uint64_t first = 0;  // for `part`: the first byte sent
  std::uint64_t last = 0;   // for `part`: the last byte sent, inclusive
  std::uint64_t length() const { return last - first + 1; }
};

// `header`: the request's Range header, none when it has none. `size`: the file's length in bytes.
RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t size);

// The Content-Range header of a `part` ("bytes 0-99/1000"), and of a 416 ("bytes */1000").
std::string content_range(const RangeAnswer& part, std::uint64_t size);
std::string unsatisfied_range(std::uint64_t size);

}  // namespace orlenna::shell
