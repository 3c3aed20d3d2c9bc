// The tempo as each kind of file's tag holds it, written and read through TagLib on an open
// descriptor: ID3v2 TBPM in MP3, WAV and AIFF, in the ID3v2 version the file had; the Vorbis
// comment BPM in FLAC and the Ogg streams; the MP4 tempo atom in M4A.
#pragma once

#include <string>

#include "orlenna/container.h"

namespace orlenna::cli {

struct TagWrite {
  bool saved = false;  // TagLib read the file and saved it
  int failure = 0;     // the system's error number of the first failed read or write, 0 if none
  std::string value;   // the value written, as the tag holds it
  std::string report;  // what was written, for people: "ID3v2.3 TBPM=127"
};

// Whether a tempo tag is written into files of this kind.
bool hasTempoTag(Container kind);

// Writes `bpm` into the file open for reading and writing at `fd`, whose kind is `kind`.
TagWrite writeTempoTag(int fd, Container kind, double bpm);

// The tempo the file's tag holds, as written there; empty when there is none or the tag cannot
// be read.
std::string readTempoTag(int fd, Container kind);

// The tempo as each kind of tag holds it: whole BPM for ID3v2 and MP4, up to two decimals for
// Vorbis comments.
std::string wholeBpm(double bpm);
std::string decimalBpm(double bpm);

}  // namespace orlenna::cli
