// Listening to a lent file while it stays on the disk: the page's preview asks for the file's
// format, then for windows of frames one after the other, and schedules them back to back. One
// file is open for this at a time (the one the page shows); a long recording is never held
// decoded. Toolkit-free; thread-safe, so that windows can be decoded on worker threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/dropped_files.hpp"

namespace orlenna {
class AudioWindows;
}

namespace orlenna::shell {

// Frames in one window at most: about 12 s of 44.1 kHz, 4 MB of stereo.
inline constexpr std::uint64_t max_preview_frames = 1 << 19;

struct PreviewWindow {
  std::string error;  // empty on success
  // Frames as 32-bit floats in the machine's order, channel after channel: each channel's frames
  // together, as the page's audio buffers hold them.
  std::string samples;
};

class PreviewAudio {
 public:
  PreviewAudio();
  ~PreviewAudio();
  PreviewAudio(const PreviewAudio&) = delete;
  PreviewAudio& operator=(const PreviewAudio&) = delete;

  // {"ok":true,"sampleRate":…,"channels":1|2,"frames":…} (frames 0 when unknown), or the failure
  // as the page reads it. Opens `file` for the windows that follow, closing the one before.
  // Blocks while the file is opened.
  std::string format_json(const std::shared_ptr<const OpenFile>& file, const std::string& name);

  // Frames [first, first + count) of `file` (count at most max_preview_frames), fewer at its end.
  // Stereo stays stereo; more channels are mixed to one, which is all a preview needs. Blocks while
  // decoding.
  PreviewWindow window(const std::shared_ptr<const OpenFile>& file, const std::string& name, std::uint64_t first,
                       std::uint64_t count);

 private:
  std::string open_locked(const std::shared_ptr<const OpenFile>& file, const std::string& name);
  std::mutex mutex_;
  std::shared_ptr<const OpenFile> file_;  // kept open while its reader reads it
  std::unique_ptr<AudioWindows> reader_;
};

}  // namespace orlenna::shell
