/*
 * Makes arbitrary name bytes printable, and tests or encodes them for output that must be valid
 * text. utf8Length alone decides what counts as UTF-8, so escapeName and isValidUtf8 agree on
 * which bytes are odd. Nothing here keeps state between calls.
 */
#include "name_escape.h"

#include <cstdint>

namespace orlenna::cli {

namespace {

// Length of the valid UTF-8 sequence starting at `at`, or 0 when the byte there starts none.
std::size_t utf8Length(std::string_view s, std::size_t at) {
  // Where char is signed, a byte such as 0xc3 would be negative and miss the range tests below,
  // hence the cast.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t b = byte(at);
  if (b < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  if (b >= 0xc2 && b <= 0xdf) n = 2, cp = b & 0x1f;
  else if (b >= 0xe0 && b <= 0xef) n = 3, cp = b & 0x0f;
  else if (b >= 0xf0 && b <= 0xf4) n = 4, cp = b & 0x07;
  else return 0;
  // Checked before the loop, which would otherwise read past the end of a name cut off
  // mid-sequence.
  if (at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (byte(at + i) & 0x3f);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
    return 0;
  return n;
}

void appendHex(std::string& out, std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 0xf];
}

}  // namespace

std::string escapeName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto b = static_cast<std::uint8_t>(name[i]);
    if (b < 0x80) {
      switch (b) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
          if (b < 0x20 || b == 0x7f) appendHex(out, b);
          else out += name[i];
      }
      ++i;
      continue;
    }
    const std::size_t n = utf8Length(name, i);
    // U+0080..U+009F, encoded C2 80..C2 9F: terminals may take them as commands.
    const bool c1 = n == 2 && b == 0xc2 && static_cast<std::uint8_t>(name[i + 1]) < 0xa0;
    // An invalid byte is escaped alone and scanning resumes right after it, so E2 41 gives \xe2A.
    // A C1 character is valid, so both its bytes go: C2 85 gives \xc2\x85.
    if (n == 0 || c1) {
      for (std::size_t k = 0; k < (n ? n : 1); ++k) appendHex(out, static_cast<std::uint8_t>(name[i + k]));
      i += n ? n : 1;
    } else {
      out.append(name.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form 24 bits, read as four 6-bit digits; missing bytes count as zero and their
    // digits become =. "M" is 0x4d0000, digits 19 and 16, so TQ==.
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace orlenna::cli
