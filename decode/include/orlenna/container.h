// What kind of file a file is, told by its first bytes rather than its name: the decoding layer
// picks its decoder by it, the tag writer its tag.
#pragma once

#include <cstdint>

namespace orlenna {

enum class Container { Unknown, Mp3, Wav, Aiff, Flac, OggVorbis, OggOpus, OggFlac, OggOther, IsoMedia };

// Reads the head of the open file at `fd` with positioned reads (its offset does not move).
// An MP3 is a file that starts with MPEG audio frame sync or with an ID3v2 tag not followed by
// FLAC; an ISO media file (MP4, M4A, 3GP) names its brand in an "ftyp" box at its very start.
Container sniffContainer(int fd);

// The length of the ID3v2 tag the file starts with, footer included; 0 when it starts with none.
std::uint64_t id3v2Length(int fd);

// Whether an ISO media file holds its index (the "moov" box, which says where each sample is)
// among its top-level boxes. A file still being written, or cut short, often has none yet.
bool hasIsoMediaIndex(int fd);

}  // namespace orlenna
