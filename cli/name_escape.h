// File names as they may be printed: a name is any bytes but '/' and NUL, and none of them may
// break a line of output or reach the terminal as a command.
#pragma once

#include <string>
#include <string_view>

namespace orlenna::cli {

// Backslash as \\, tab, newline and carriage return as \t \n \r, and every other control byte
// (below 0x20, 0x7f), every byte of a C1 control character (U+0080..U+009F) and every byte that
// is not part of valid UTF-8 as \xHH. Everything else stays as it is, so the escaping can be
// undone exactly.
std::string escapeName(std::string_view name);

bool isValidUtf8(std::string_view text);

std::string base64(std::string_view bytes);

}  // namespace orlenna::cli
