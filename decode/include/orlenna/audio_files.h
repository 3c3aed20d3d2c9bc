// The files the decoding layer reads, known by their names' extensions (lower case, with the dot):
// what orlenna-bpm -r picks from a folder and what the desktop program's file chooser offers.
#pragma once

#include <array>
#include <string_view>

namespace orlenna {

inline constexpr std::array<std::string_view, 11> AUDIO_EXTENSIONS = {
    ".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga", ".opus", ".mp3", ".m4a"};

}  // namespace orlenna
