// Writing a detected tempo into an audio file's own tag, where DJ software looks for it: ID3v2
// TBPM for MP3, WAV and AIFF and the MP4 tempo atom for M4A, both whole BPM; the Vorbis comment
// BPM for FLAC, Ogg Vorbis, Ogg FLAC and Opus, with up to two decimals. The format is told by the
// file's content, not its name.
//
// A tag writer is run over whole music libraries, so it must never cost a file. The tag is
// written into a complete copy of the file, whose every write is checked and whose decoded audio
// must equal the analysed file's; right before the copy takes the file's place, the name must
// still lead to the very file that was analysed, unchanged. When replacing the file would change
// its owner, mode, extended attributes or hard links, the tag is written into the file itself
// instead, with the copy kept to put it back should anything fail. Either way the file is left
// exactly as it was, or holds its new tag and the same audio; only a file the user may write is
// tagged (a folder the user may write is not enough).
#pragma once

#include <string>

#include "orlenna/decode.h"
#include "orlenna/user_file.h"
#include "tag_writer_formats.h"  // wholeBpm, decimalBpm

namespace orlenna::cli {

struct TagOutcome {
  std::string written;  // what was written, for people: "ID3v2.4 TBPM=127"
  std::string error;    // why nothing was written: "Tag not written: No space left on device"
  bool ok() const { return error.empty(); }
};

// Tags `file`, opened as `path` and analysed into `audio`, with `bpm`.
TagOutcome writeTempoTag(const UserFile& file, const std::string& path, double bpm, const AudioDigest& audio);

// The same for a file named by its path, opened and decoded here.
TagOutcome writeTempoTag(const std::string& path, double bpm);

}  // namespace orlenna::cli
