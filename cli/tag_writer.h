// Writing a detected tempo into an audio file's own tag, where DJ software looks for it.
#pragma once

#include <string>

namespace orlenna::cli {

// ID3v2 TBPM for MP3, WAV and AIFF and the MP4 tempo atom for M4A, both whole BPM; the Vorbis
// comment BPM for FLAC, Ogg Vorbis, Ogg FLAC and Opus, with up to two decimals. The format is told
// by the file's content, not its name. The tag is written into a copy beside the file, which then
// replaces it: the file is either as it was or complete with its new tag, never half written,
// and only the tag changes. Returns an empty string on success, otherwise why nothing was written.
std::string writeTempoTag(const std::string& path, double bpm);

// The tempo as each kind of tag holds it.
std::string wholeBpm(double bpm);
std::string decimalBpm(double bpm);

}  // namespace orlenna::cli
