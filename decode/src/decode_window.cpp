// Windows of a file from any point, for listening to it while it stays on the disk. The reader
// stays open between windows: playing on is reading on, and only a jump elsewhere seeks.
#include <algorithm>
#include <optional>

#include "block_reader.h"
#include "orlenna/decode.h"
#include "orlenna/user_file.h"

namespace orlenna {

struct AudioWindows::State {
  std::optional<UserFile> opened;  // when the source named a path rather than lending a descriptor
  int fd = -1;
  std::unique_ptr<decoding::BlockReader> reader;
  AudioFormat format;
  std::uint64_t at = 0;  // the frame the reader's next read begins with
};

std::unique_ptr<AudioWindows> AudioWindows::open(const AudioSource& source, DecodeStatus& status,
                                                 const DecodeControl& control) {
  status = {};
  auto state = std::make_unique<State>();
  state->fd = source.fd;
  if (state->fd < 0) {
    UserFileOpening file = openUserFile(source.path);
    if (!file.file) {
      status.error = file.error;
      return nullptr;
    }
    state->opened.emplace(std::move(*file.file));
    state->fd = state->opened->fd();
  }
  decoding::OpenResult opened = decoding::openReader(state->fd, control);
  if (opened.cancelled) {
    status.cancelled = true;
    return nullptr;
  }
  if (!opened.reader) {
    status.error = opened.error;
    return nullptr;
  }
  state->format = opened.reader->format();
  state->reader = std::move(opened.reader);
  return std::unique_ptr<AudioWindows>(new AudioWindows(std::move(state)));
}

AudioWindows::AudioWindows(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioWindows::~AudioWindows() = default;

const AudioFormat& AudioWindows::format() const { return state_->format; }

DecodeStatus AudioWindows::read(std::uint64_t first, std::size_t frames, std::vector<float>& out) {
  State& s = *state_;
  const auto channels = static_cast<std::size_t>(s.format.channels);
  out.clear();
  if (s.format.frames > 0 && first >= s.format.frames) return {};
  if (first != s.at) {
    if (s.reader->seek(first)) {
      s.at = first;
    } else if (first < s.at) {
      // No way back in this decoder: a fresh reader, read up to the window.
      decoding::OpenResult opened = decoding::openReader(s.fd, {});
      if (!opened.reader) return {opened.error.empty() ? "The file could not be read again" : opened.error, false};
      s.reader = std::move(opened.reader);
      s.at = 0;
    }
  }
  std::vector<float> skipped;
  while (s.at < first) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(first - s.at, BLOCK_SAMPLES / channels + 1));
    skipped.resize(want * channels);
    const std::size_t got = s.reader->read(skipped.data(), want);
    if (got == 0) return {s.reader->error(), false};
    s.at += got;
  }
  out.resize(frames * channels);
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t got = s.reader->read(out.data() + done * channels, frames - done);
    if (got == 0) break;
    done += got;
  }
  s.at += done;
  out.resize(done * channels);
  return {s.reader->error(), false};
}

}  // namespace orlenna
