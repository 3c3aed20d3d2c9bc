// Everything the decoding layer says about a file, in one place and in words for the person who
// gave it: what is wrong with the file, not what went wrong inside a library. The caller names
// the file before the message.
#pragma once

namespace orlenna::messages {

// Opening and watching a file.
inline constexpr const char* FOLDER = "It is a folder, not an audio file";
inline constexpr const char* NOT_REGULAR = "It is not a regular file";
inline constexpr const char* GONE = "The file is no longer there";
inline constexpr const char* CHANGED = "The file changed after it was given";
inline constexpr const char* REPLACED = "Another file took its name";
inline constexpr const char* STDIN_TERMINAL = "Standard input is a terminal: pipe a file into it";
inline constexpr const char* STDIN_UNREADABLE = "Cannot read standard input";
inline constexpr const char* STDIN_UNSTORED = "Cannot store standard input";

// Decoding it.
inline constexpr const char* EMPTY = "The file is empty";
inline constexpr const char* NOT_AUDIO = "Format not recognised.";
inline constexpr const char* NO_AUDIO = "File holds no audio";
inline constexpr const char* CUT_SHORT = "The file is cut short";
inline constexpr const char* NO_INDEX = "The file has no audio index (it may be cut short or still being written)";
inline constexpr const char* IMPOSSIBLE_RATE = "The file declares an impossible sample rate";
inline constexpr const char* IMPOSSIBLE_FORMAT = "The file declares an impossible sample rate or channel count";
inline constexpr const char* DAMAGED = "The audio is damaged";
inline constexpr const char* GSTREAMER_MISSING = "GStreamer's decoding elements are missing";
inline constexpr const char* PIPELINE_FAILED = "GStreamer could not build its pipeline";
inline constexpr const char* NO_DECODER = "No decoder for ";

}  // namespace orlenna::messages
