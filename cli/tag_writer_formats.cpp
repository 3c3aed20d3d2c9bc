#include "tag_writer_formats.h"

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tag_writer_stream.h"

namespace orlenna::cli {

namespace {

// Whole BPM, within what a 16-bit tempo atom holds.
int roundedBpm(double bpm) { return static_cast<int>(std::clamp<long>(std::lround(bpm), 1, 65535)); }

// TagLib reads an ID3v2.3 tag as v2.4 and drops, even when it writes v2.3 again, the frames v2.4
// no longer has (RVAD, TSIZ, EQUA, TIME, TRDA, TDAT). Kept here, they are written back as read.
class KeepVersion3Frames final : public TagLib::ID3v2::FrameFactory {
  // TagLib keeps the class of a frame's header to itself; its type is taken from the function
  // overridden below.
  template <class> struct Argument;
  template <class Result, class Class, class Value>
  struct Argument<Result (Class::*)(Value) const> {
    using type = Value;
  };
  using FrameHeader = Argument<decltype(&KeepVersion3Frames::updateFrame)>::type;

 public:
  static KeepVersion3Frames* instance() {
    static KeepVersion3Frames factory;
    return &factory;
  }

 protected:
  bool updateFrame(FrameHeader header) const override {
    static const char* const OLD[] = {"EQUA", "RVAD", "TIME", "TRDA", "TSIZ", "TDAT"};
    if (header->version() == 3 &&
        std::any_of(std::begin(OLD), std::end(OLD), [&](const char* id) { return header->frameID() == id; }))
      return true;
    return FrameFactory::updateFrame(header);
  }
};

// The version a tag is written in: the one it had, where TagLib can write that one (v2.2 tags are
// written as v2.3, their nearest); a new tag is v2.4.
TagLib::ID3v2::Version versionOf(const TagLib::ID3v2::Tag* tag, bool present) {
  return present && tag != nullptr && tag->header()->majorVersion() < 4 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

std::string versionName(TagLib::ID3v2::Version version) { return version == TagLib::ID3v2::v3 ? "ID3v2.3" : "ID3v2.4"; }

void setTbpm(TagLib::ID3v2::Tag* tag, const std::string& value) {
  tag->removeFrames("TBPM");
  auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TBPM", TagLib::String::Latin1);
  frame->setText(value);
  tag->addFrame(frame);
}

std::string tbpm(TagLib::ID3v2::Tag* tag) {
  if (tag == nullptr || tag->frameListMap()["TBPM"].isEmpty()) return "";
  return tag->frameListMap()["TBPM"].front()->toString().to8Bit();
}

std::string vorbisBpm(TagLib::Ogg::XiphComment* comment) {
  if (comment == nullptr || comment->fieldListMap()["BPM"].isEmpty()) return "";
  return comment->fieldListMap()["BPM"].front().to8Bit();
}

// WAV and AIFF read their ID3v2 chunk with TagLib's own frame factory; a v2.3 tag is read again
// from the same chunk with the factory above, and its frames take the place of the first reading's.
template <class RiffFile>
class RiffWithId3 final : public RiffFile {
 public:
  using RiffFile::RiffFile;

  void keepVersion3Frames(TagLib::ID3v2::Tag* tag) {
    if (tag == nullptr || tag->header()->majorVersion() != 3) return;
    for (unsigned int i = 0; i < this->chunkCount(); ++i) {
      const TagLib::ByteVector name = this->chunkName(i);
      if (name != "ID3 " && name != "id3 ") continue;
      TagLib::ID3v2::Tag again(this, this->chunkOffset(i), KeepVersion3Frames::instance());
      // Plain copies of the pointers: a copy of TagLib's own list would share its data, and delete
      // the frames with it.
      const TagLib::ID3v2::FrameList& before = tag->frameList();
      for (TagLib::ID3v2::Frame* frame : std::vector<TagLib::ID3v2::Frame*>(before.begin(), before.end()))
        tag->removeFrame(frame, true);
      const TagLib::ID3v2::FrameList& read = again.frameList();
      for (TagLib::ID3v2::Frame* frame : std::vector<TagLib::ID3v2::Frame*>(read.begin(), read.end())) {
        again.removeFrame(frame, false);
        tag->addFrame(frame);
      }
      return;
    }
  }
};

template <class OggFile>
TagWrite tagOgg(DescriptorStream& stream, double bpm) {
  TagWrite out;
  OggFile f(&stream, false);
  if (!f.isValid()) return out;
  out.value = decimalBpm(bpm);
  f.tag()->addField("BPM", out.value, true);
  out.saved = f.save();
  out.report = "Vorbis comment BPM=" + out.value;
  return out;
}

// The tempo as an ID3v2 tag of the version given holds it.
void setId3Tempo(TagWrite& out, TagLib::ID3v2::Tag* tag, TagLib::ID3v2::Version version, double bpm) {
  out.value = wholeBpm(bpm);
  setTbpm(tag, out.value);
  out.report = versionName(version) + " TBPM=" + out.value;
}

// WAV and AIFF keep the tag in a chunk of their own; TagLib hands it out and saves it a little
// differently for each.
template <class RiffFile, class TagOf, class Save>
TagWrite tagRiff(DescriptorStream& stream, double bpm, TagOf tagOf, Save save) {
  TagWrite out;
  RiffWithId3<RiffFile> f(&stream, false);
  if (!f.isValid()) return out;
  TagLib::ID3v2::Tag* tag = tagOf(f);
  const TagLib::ID3v2::Version version = versionOf(tag, f.hasID3v2Tag());
  f.keepVersion3Frames(tag);
  setId3Tempo(out, tag, version, bpm);
  out.saved = save(f, version);
  return out;
}

TagWrite tagStream(DescriptorStream& stream, Container kind, double bpm) {
  TagWrite out;
  switch (kind) {
    case Container::Mp3: {
      TagLib::MPEG::File f(&stream, KeepVersion3Frames::instance(), false);
      if (!f.isValid()) return out;
      const TagLib::ID3v2::Version version = versionOf(f.ID3v2Tag(), f.hasID3v2Tag());
      setId3Tempo(out, f.ID3v2Tag(true), version, bpm);
      out.saved = f.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
      return out;
    }
    case Container::Wav:
      return tagRiff<TagLib::RIFF::WAV::File>(
          stream, bpm, [](auto& f) { return f.ID3v2Tag(); },
          [](auto& f, TagLib::ID3v2::Version version) {
            return f.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, version);
          });
    case Container::Aiff:
      return tagRiff<TagLib::RIFF::AIFF::File>(
          stream, bpm, [](auto& f) { return f.tag(); },
          [](auto& f, TagLib::ID3v2::Version version) { return f.save(version); });
    case Container::Flac: {
      TagLib::FLAC::File f(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
      if (!f.isValid()) return out;
      out.value = decimalBpm(bpm);
      f.xiphComment(true)->addField("BPM", out.value, true);
      out.saved = f.save();
      out.report = "Vorbis comment BPM=" + out.value;
      return out;
    }
    case Container::OggVorbis: return tagOgg<TagLib::Ogg::Vorbis::File>(stream, bpm);
    case Container::OggOpus: return tagOgg<TagLib::Ogg::Opus::File>(stream, bpm);
    case Container::OggFlac: return tagOgg<TagLib::Ogg::FLAC::File>(stream, bpm);
    case Container::IsoMedia: {
      TagLib::MP4::File f(&stream, false);
      if (!f.isValid()) return out;
      const int whole = roundedBpm(bpm);
      out.value = std::to_string(whole);
      f.tag()->setItem("tmpo", TagLib::MP4::Item(whole));
      out.saved = f.save();
      out.report = "MP4 tmpo=" + out.value;
      return out;
    }
    case Container::OggOther:
    case Container::Unknown:
      break;
  }
  return out;
}

template <class OggFile>
std::string oggTempo(DescriptorStream& stream) {
  OggFile f(&stream, false);
  return f.isValid() ? vorbisBpm(f.tag()) : "";
}

std::string readStream(DescriptorStream& stream, Container kind) {
  switch (kind) {
    case Container::Mp3: {
      TagLib::MPEG::File f(&stream, KeepVersion3Frames::instance(), false);
      return f.isValid() ? tbpm(f.ID3v2Tag()) : "";
    }
    case Container::Wav: {
      TagLib::RIFF::WAV::File f(&stream, false);
      return f.isValid() ? tbpm(f.ID3v2Tag()) : "";
    }
    case Container::Aiff: {
      TagLib::RIFF::AIFF::File f(&stream, false);
      return f.isValid() ? tbpm(f.tag()) : "";
    }
    case Container::Flac: {
      TagLib::FLAC::File f(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
      return f.isValid() ? vorbisBpm(f.xiphComment()) : "";
    }
    case Container::OggVorbis: return oggTempo<TagLib::Ogg::Vorbis::File>(stream);
    case Container::OggOpus: return oggTempo<TagLib::Ogg::Opus::File>(stream);
    case Container::OggFlac: return oggTempo<TagLib::Ogg::FLAC::File>(stream);
    case Container::IsoMedia: {
      TagLib::MP4::File f(&stream, false);
      if (!f.isValid() || !f.tag()->contains("tmpo")) return "";
      return std::to_string(f.tag()->item("tmpo").toInt());
    }
    case Container::OggOther:
    case Container::Unknown:
      break;
  }
  return "";
}

}  // namespace

bool hasTempoTag(Container kind) { return kind != Container::Unknown && kind != Container::OggOther; }

// TagLib's FLAC file would write an ID3v2 tag found in front of the stream back as version 2.4;
// it is kept out of TagLib's sight instead, and stays as it is.
long tagLibStart(int fd, Container kind) {
  return kind == Container::Flac ? static_cast<long>(id3v2Length(fd)) : 0;
}

TagWrite writeTempoTag(int fd, Container kind, double bpm) {
  DescriptorStream stream(fd, "copy", tagLibStart(fd, kind));
  TagWrite out = tagStream(stream, kind, bpm);
  out.failure = stream.failure();
  return out;
}

std::string readTempoTag(int fd, Container kind) {
  DescriptorStream stream(fd, "copy", tagLibStart(fd, kind));
  std::string value = readStream(stream, kind);
  return stream.failure() == 0 ? value : "";
}

std::string wholeBpm(double bpm) { return std::to_string(roundedBpm(bpm)); }

std::string decimalBpm(double bpm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", bpm);
  std::string value = text;
  value.erase(value.find_last_not_of('0') + 1);
  if (value.back() == '.') value.pop_back();
  return value;
}

}  // namespace orlenna::cli
