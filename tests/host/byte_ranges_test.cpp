// Every Range header a page can write gets a definite answer: the one range it selects, clamped to
// the file; the whole file; or 416 at once.
#include "shell/byte_ranges.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orlenna::shell {
namespace {

constexpr std::uint64_t size = 3528044;  // the length of the file the numbers below were found on

struct Case {
  std::optional<std::string> header;
  RangeVerdict verdict;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

const RangeVerdict whole = RangeVerdict::whole;
const RangeVerdict part = RangeVerdict::part;
const RangeVerdict refused = RangeVerdict::unsatisfiable;

TEST(ByteRanges, EachHeaderGetsOneDefiniteAnswer) {
  const Case cases[] = {
      {std::nullopt, whole},
      {"bytes=0-99", part, 0, 99},
      {"bytes=0-0", part, 0, 0},
      {"bytes=100-", part, 100, size - 1},
      {"bytes=-100", part, size - 100, size - 1},
      {"BYTES=0-0", part, 0, 0},
      {" bytes=0-0 ", part, 0, 0},
      // At the end of the file and past it.
      {"bytes=3528043-", part, size - 1, size - 1},
      {"bytes=3528043-3528144", part, size - 1, size - 1},  // declares the 1 byte it sends
      {"bytes=0-3528044", part, 0, size - 1},
      {"bytes=3528044-", refused},  // the file's exact length: not a byte of it
      {"bytes=3528045-3528100", refused},
      // Numbers past 32, 63 and 64 bits.
      {"bytes=4294967296-", refused},
      {"bytes=9223372036854775807-", refused},
      {"bytes=18446744073709551615-", refused},
      {"bytes=99999999999999999999-", refused},
      {"bytes=0-99999999999999999999", part, 0, size - 1},
      {"bytes=-9223372036854775808", part, 0, size - 1},  // a suffix longer than the file is all of it
      {"bytes=-99999999999999999999", part, 0, size - 1},
      {"bytes=-0", refused},
      // Malformed.
      {"bytes=", refused},
      {"bytes=,", refused},
      {"bytes=-", refused},
      {"bytes=5-4", refused},
      {"bytes=0x10-0x20", refused},
      {"bytes=+1-2", refused},
      {"bytes=1-2-3", refused},
      {"bytes=0 -5", refused},
      {"bytes = 0-5", refused},
      {"0-5", refused},
      {"=0-5", refused},
      {"bytes=0-1,x", refused},
      // Several ranges: one that selects bytes is sent alone; more than one, the whole file.
      {"bytes=0-1,5-6", whole},
      {"bytes=0-1, 3528044-", part, 0, 1},
      {"bytes=3528044-, -0", refused},
      {"bytes=0-0,,", part, 0, 0},
      // Another unit is ignored, as the standard asks.
      {"items=0-5", whole},
  };
  for (const Case& c : cases) {
    const std::string label = c.header.value_or("(no header)");
    const RangeAnswer got = answer_range(c.header, size);
    EXPECT_EQ(got.verdict, c.verdict) << label;
    if (c.verdict != part || got.verdict != part) continue;
    EXPECT_EQ(got.first, c.first) << label;
    EXPECT_EQ(got.last, c.last) << label;
    EXPECT_EQ(got.length(), c.last - c.first + 1) << label;
  }
}

TEST(ByteRanges, AnEmptyFileHasNoRangeToGive) {
  EXPECT_EQ(answer_range(std::nullopt, 0).verdict, whole);
  for (const char* header : {"bytes=0-", "bytes=0-0", "bytes=-1", "bytes=-0"})
    EXPECT_EQ(answer_range(header, 0).verdict, refused) << header;
}

TEST(ByteRanges, HeadersSayWhatIsSent) {
  EXPECT_EQ(content_range(answer_range("bytes=10-", 1000), 1000), "bytes 10-999/1000");
  EXPECT_EQ(content_range(answer_range("bytes=-1", 1000), 1000), "bytes 999-999/1000");
  EXPECT_EQ(unsatisfied_range(1000), "bytes */1000");
  EXPECT_EQ(unsatisfied_range(0), "bytes */0");
}

}  // namespace
}  // namespace orlenna::shell
