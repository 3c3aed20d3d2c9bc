#include <algorithm>
#include <optional>
#include <vector>

#include "block_reader.h"
#include "orlenna/decode.h"

namespace orlenna {

namespace {

bool cancelled(const DecodeControl& control) {
  return control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed);
}

DecodeStatus cancelledStatus() {
  DecodeStatus status;
  status.cancelled = true;
  return status;
}

DecodeStatus failure(std::string message) { return {std::move(message), false}; }

}  // namespace

// libsndfile first; GStreamer only for a format libsndfile does not recognise at all, and
// then libsndfile's words when GStreamer finds no audio either, so that a file that is not
// audio gets the same message whichever decoder saw it last.
decoding::OpenResult decoding::openReader(const AudioSource& source, const DecodeControl& control) {
  decoding::OpenResult sndfile = decoding::openWithSndfile(source);
  if (sndfile.reader || !sndfile.unrecognised) return sndfile;
  decoding::OpenResult gstreamer = decoding::openWithGstreamer(source, control.cancel);
  if (gstreamer.reader || gstreamer.cancelled) return gstreamer;
  return sndfile;
}

DecodeStatus decodeAudio(const AudioSource& source,
                         const std::function<bool(const AudioFormat&)>& begin,
                         const std::function<void(const float*, std::size_t)>& block,
                         const DecodeControl& control) {
  if (cancelled(control)) return cancelledStatus();
  decoding::OpenResult opened = decoding::openReader(source, control);
  if (opened.cancelled) return cancelledStatus();
  if (!opened.reader) return failure(opened.error);
  decoding::BlockReader& reader = *opened.reader;
  const AudioFormat format = reader.format();
  if (format.channels < 1 || !(format.sampleRate >= 1)) return failure("File holds no audio");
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

void prepareDecoding() { decoding::prepareGstreamer(); }

AudioAnalysis analyzeAudio(const AudioSource& source, const DecodeControl& control,
                           const TempoRange& range) {
  AudioAnalysis out;
  std::optional<StreamingAnalysis> stream;
  out.status = decodeAudio(
      source,
      [&](const AudioFormat& format) {
        out.format = format;
        stream.emplace(StreamFormat{format.sampleRate, format.channels, format.frames});
        return true;
      },
      [&](const float* interleaved, std::size_t frames) { stream->push(interleaved, frames); },
      control);
  if (!out.status.ok()) return out;
  const double duration = static_cast<double>(stream->frames()) / out.format.sampleRate;
  // The page refuses such files before the engine sees them; so does this, with its words.
  if (duration < SHORTEST_FILE) {
    out.outcome.frames = stream->frames();
    out.outcome.duration = duration;
    out.outcome.analysis.error = "File is too short to detect a tempo";
    return out;
  }
  out.outcome = stream->finish(std::nullopt, range);
  return out;
}

}  // namespace orlenna
