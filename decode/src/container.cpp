#include "orlenna/container.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orlenna {

std::uint64_t id3v2Length(int fd) {
  unsigned char head[10] = {};
  if (::pread(fd, head, sizeof head, 0) != sizeof head || std::memcmp(head, "ID3", 3) != 0) return 0;
  // The size is synchsafe (7 bits a byte) and leaves out the header, and the footer the flags may announce.
  const std::uint64_t size = (head[6] & 0x7fu) << 21 | (head[7] & 0x7fu) << 14 | (head[8] & 0x7fu) << 7 | (head[9] & 0x7fu);
  return 10 + size + ((head[5] & 0x10) ? 10 : 0);
}

Container sniffContainer(int fd) {
  unsigned char head[64] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  if (got < 12) return Container::Unknown;
  const auto at = [&](std::size_t offset, std::string_view magic) {
    return offset + magic.size() <= static_cast<std::size_t>(got) &&
           std::memcmp(head + offset, magic.data(), magic.size()) == 0;
  };
  if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) return Container::Wav;
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return Container::Aiff;
  if (at(0, "fLaC")) return Container::Flac;
  if (at(4, "ftyp")) return Container::IsoMedia;
  if (at(0, "OggS")) {
    // The first page's one packet says what the stream holds; it starts after the segment table.
    const std::size_t body = 27 + head[26];
    if (at(body, "\x01vorbis")) return Container::OggVorbis;
    if (at(body, "OpusHead")) return Container::OggOpus;
    if (at(body, "\x7f" "FLAC")) return Container::OggFlac;
    return Container::OggOther;
  }
  if (const std::uint64_t tag = id3v2Length(fd); tag > 0) {
    // An ID3v2 tag first: MP3 usually, sometimes FLAC behind it.
    unsigned char after[4] = {};
    if (::pread(fd, after, sizeof after, static_cast<off_t>(tag)) == 4 && std::memcmp(after, "fLaC", 4) == 0)
      return Container::Flac;
    return Container::Mp3;
  }
  // Frame sync (eleven set bits) and an MPEG version that is not the reserved one.
  if (head[0] == 0xff && (head[1] & 0xe0) == 0xe0 && ((head[1] >> 3) & 3) != 1 && ((head[1] >> 1) & 3) != 0)
    return Container::Mp3;
  return Container::Unknown;
}

bool hasIsoMediaIndex(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const auto end = static_cast<std::uint64_t>(st.st_size);
  // Each box starts with its size (32 bits, or 1 and then 64 bits, or 0 for "to the end") and type.
  for (std::uint64_t at = 0; at + 8 <= end;) {
    unsigned char box[16] = {};
    if (::pread(fd, box, sizeof box, static_cast<off_t>(at)) < 8) return false;
    if (std::memcmp(box + 4, "moov", 4) == 0) return true;
    std::uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | box[i];
    if (size == 1)
      for (int i = 8; i < 16; ++i) size = size << 8 | box[i];
    if (size < 8) return false;  // 0, "to the end", is the last box; smaller ones are damage
    at += size;
  }
  return false;
}

}  // namespace orlenna
