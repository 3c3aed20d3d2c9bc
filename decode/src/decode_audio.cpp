#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "audio_digest.h"
#include "block_reader.h"
#include "messages.h"
#include "orlenna/container.h"
#include "orlenna/decode.h"
#include "orlenna/user_file.h"

namespace orlenna {

namespace {

// Rates no recording has: nothing, or beyond any format's. The engine has its own, narrower
// range of rates it analyses, and its own words for the rest.
constexpr double MAX_POSSIBLE_RATE = 1e7;

bool cancelled(const DecodeControl& control) {
  return control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed);
}

DecodeStatus cancelledStatus() {
  DecodeStatus status;
  status.cancelled = true;
  return status;
}

DecodeStatus failure(std::string message) { return {std::move(message), false}; }

std::string impossibleRate(double rate) {
  char text[96];
  std::snprintf(text, sizeof text, rate >= 1 ? "%s (%.0f Hz)" : "%s (%g Hz)", messages::IMPOSSIBLE_RATE, rate);
  return text;
}

// The decoder for the kind of file it is. MP3 goes to libmpg123, ISO media (M4A) to GStreamer,
// the rest to libsndfile, and what libsndfile does not recognise at all to GStreamer, with
// libsndfile's words when GStreamer finds no audio either (unless GStreamer knows the format but
// lacks its decoder, which is then the reason), so that a file that is not audio gets the same
// message whichever decoder saw it last.
decoding::OpenResult openByKind(int fd, const DecodeControl& control) {
  const Container kind = sniffContainer(fd);
  if (kind == Container::IsoMedia) {
    if (!hasIsoMediaIndex(fd)) return {nullptr, messages::NO_INDEX};
    return decoding::openWithGstreamer(fd, control.cancel);
  }
  decoding::OpenResult first = kind == Container::Mp3 ? decoding::openWithMpg123(fd) : decoding::openWithSndfile(fd);
  if (first.reader || !first.unrecognised) return first;
  decoding::OpenResult gstreamer = decoding::openWithGstreamer(fd, control.cancel);
  if (gstreamer.reader || gstreamer.cancelled || gstreamer.missingDecoder) return gstreamer;
  return first;
}

DecodeStatus decodeOpenFile(int fd, const std::function<bool(const AudioFormat&)>& begin,
                            const std::function<void(const float*, std::size_t)>& block,
                            const DecodeControl& control) {
  decoding::OpenResult opened = decoding::openReader(fd, control);
  if (opened.cancelled) return cancelledStatus();
  if (!opened.reader) return failure(opened.error);
  decoding::BlockReader& reader = *opened.reader;
  const AudioFormat format = reader.format();
  if (!begin(format)) return {};

  // Sized in samples, so a file of many channels needs no more memory than a stereo one;
  // always room for one whole frame.
  const auto channels = static_cast<std::size_t>(format.channels);
  const std::size_t frames = std::max<std::size_t>(1, BLOCK_SAMPLES / channels);
  std::vector<float> buffer(frames * channels);
  std::uint64_t decoded = 0;
  for (;;) {
    if (cancelled(control)) return cancelledStatus();
    const std::size_t got = reader.read(buffer.data(), frames);
    if (got == 0) break;
    block(buffer.data(), got);
    decoded += got;
    if (control.progress) {
      control.progress(format.frames > 0
                           ? std::min(1.0, static_cast<double>(decoded) / static_cast<double>(format.frames))
                           : -1.0);
    }
  }
  if (cancelled(control)) return cancelledStatus();
  if (std::string error = reader.error(); !error.empty()) return failure(error);
  return {};
}

}  // namespace

// A reader only for a format the engine can be given: a file that declares an impossible rate
// or no channels is refused here, for decoding it whole and for reading it a window at a time.
decoding::OpenResult decoding::openReader(int fd, const DecodeControl& control) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return {nullptr, messages::EMPTY};
  OpenResult opened = openByKind(fd, control);
  if (!opened.reader) return opened;
  const AudioFormat format = opened.reader->format();
  if (!(format.sampleRate >= 1 && format.sampleRate <= MAX_POSSIBLE_RATE)) return {nullptr, impossibleRate(format.sampleRate)};
  if (format.channels < 1) return {nullptr, messages::NO_AUDIO};
  return opened;
}

DecodeStatus decodeAudio(const AudioSource& source,
                         const std::function<bool(const AudioFormat&)>& begin,
                         const std::function<void(const float*, std::size_t)>& block,
                         const DecodeControl& control) {
  if (cancelled(control)) return cancelledStatus();
  if (source.fd >= 0) return decodeOpenFile(source.fd, begin, block, control);
  UserFileOpening opened = openUserFile(source.path);
  if (!opened.file) return failure(opened.error);
  return decodeOpenFile(opened.file->fd(), begin, block, control);
}

void prepareDecoding() { decoding::prepareGstreamer(); }

DecodeStatus digestAudio(const AudioSource& source, AudioDigest& digest, const DecodeControl& control) {
  decoding::DigestBuilder builder;
  const DecodeStatus status = decodeAudio(
      source,
      [&](const AudioFormat& format) {
        builder.begin(format);
        return true;
      },
      [&](const float* interleaved, std::size_t frames) { builder.add(interleaved, frames); }, control);
  digest = builder.digest();
  return status;
}

AudioAnalysis analyzeAudio(const AudioSource& source, const DecodeControl& control,
                           const TempoRange& range) {
  AudioAnalysis out;
  std::optional<StreamingAnalysis> stream;
  decoding::DigestBuilder digest;
  out.status = decodeAudio(
      source,
      [&](const AudioFormat& format) {
        out.format = format;
        stream.emplace(StreamFormat{format.sampleRate, format.channels, format.frames});
        digest.begin(format);
        return true;
      },
      [&](const float* interleaved, std::size_t frames) {
        stream->push(interleaved, frames);
        digest.add(interleaved, frames);
      },
      control);
  out.digest = digest.digest();
  if (!out.status.ok()) return out;
  // The engine refuses what is too short for a tempo, with its own words.
  out.outcome = stream->finish(std::nullopt, range);
  return out;
}

}  // namespace orlenna
