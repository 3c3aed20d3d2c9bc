/*
 * Decodes windows of an audio file on request and rearranges them channel by channel, keeping one
 * reader open between calls. Both public calls hold the mutex throughout, so windows asked for on
 * several threads are decoded one at a time. The file and its reader are set and dropped together.
 */
#include "shell/preview_audio.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "orlenna/decode.h"
#include "orlenna/stream.h"
#include "shell/file_analysis.hpp"

namespace orlenna::shell {
namespace {

// What the page gets of a file of `channels`: itself up to stereo, one mixed channel beyond.
int channels_given(int channels) { return channels <= 2 ? channels : 1; }

}  // namespace

PreviewAudio::PreviewAudio() = default;
// Defined here because the header only declares AudioWindows, and unique_ptr needs the whole type
// to destroy it.
PreviewAudio::~PreviewAudio() = default;

// The caller must hold mutex_. An empty string means reader_ is ready for this file.
std::string PreviewAudio::open_locked(const std::shared_ptr<const OpenFile>& file, const std::string& name) {
  // Asked before the reuse below, so a changed file is refused even when its reader is already
  // open.
  if (std::string why = file->changed(); !why.empty()) return why;
  if (file_ == file && reader_) return {};
  // The reader goes before the file whose descriptor it was given. If opening then fails, both
  // stay empty and the next call tries again.
  reader_.reset();
  file_.reset();
  DecodeStatus status;
  std::unique_ptr<AudioWindows> reader = AudioWindows::open({name, file->fd()}, status);
  if (!reader) return status.error.empty() ? "Could not read the file" : status.error;
  file_ = file;
  reader_ = std::move(reader);
  return {};
}

std::string PreviewAudio::format_json(const std::shared_ptr<const OpenFile>& file, const std::string& name) {
  std::lock_guard lock(mutex_);
  if (std::string why = open_locked(file, name); !why.empty()) return failure_json(why);
  const AudioFormat& format = reader_->format();
  return nlohmann::json{{"ok", true},
                        {"sampleRate", format.sampleRate},
                        {"channels", channels_given(format.channels)},
                        {"frames", format.frames}}
      .dump();
}

PreviewWindow PreviewAudio::window(const std::shared_ptr<const OpenFile>& file, const std::string& name,
                                   std::uint64_t first, std::uint64_t count) {
  std::lock_guard lock(mutex_);
  if (std::string why = open_locked(file, name); !why.empty()) return {why, {}};
  std::vector<float> frames;
  // A larger count is cut, not refused: 600000 becomes 524288.
  const DecodeStatus status =
      reader_->read(first, static_cast<std::size_t>(std::min(count, max_preview_frames)), frames);
  if (!status.ok()) {
    reader_.reset();  // a decoder that failed may not be where it says it is
    file_.reset();
    return {status.error.empty() ? "Could not read the file" : status.error, {}};
  }
  const int channels = reader_->format().channels;
  const std::size_t length = frames.size() / static_cast<std::size_t>(channels);
  const int given = channels_given(channels);
  std::vector<float> planes(length * static_cast<std::size_t>(given));
  if (given == 1 && channels > 1) {
    mixToMono(frames.data(), length, channels, planes.data());
  } else {
    // Stereo frames L0 R0 L1 R1 become L0 L1 R0 R1: with length 2, c = 1 and i = 0, planes[2]
    // takes frames[1].
    for (int c = 0; c < given; ++c)
      for (std::size_t i = 0; i < length; ++i)
        planes[static_cast<std::size_t>(c) * length + i] = frames[i * static_cast<std::size_t>(channels) + c];
  }
  PreviewWindow out;
  out.samples.assign(reinterpret_cast<const char*>(planes.data()), planes.size() * sizeof(float));
  return out;
}

}  // namespace orlenna::shell
