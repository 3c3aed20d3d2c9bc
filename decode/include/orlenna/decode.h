// Reading an audio file, from its path or from a file already open, block by block: the
// decoding shared by the command line and the desktop program. libmpg123 reads MP3, libsndfile
// WAV, AIFF, FLAC, Ogg and the like; M4A (AAC or ALAC), and what the others do not know, goes to
// GStreamer. Blocks hold a bounded number of samples whatever the channel count. Every message
// says what is wrong with the file in words for people ("The file is empty", "The file is cut
// short", "No decoder for MPEG-4 AAC audio: install gstreamer1.0-libav"); the caller names the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orlenna/stream.h"
#include "orlenna/tempo_range.h"

namespace orlenna {

// Where the audio comes from. With `fd` set, the file is read through that descriptor and
// `path` only names it; the descriptor is neither closed nor moved (the reader keeps its own
// position), so the caller can open and check a file once (user_file.h) and read it later.
// Without, `path` is opened as openUserFile opens it.
struct AudioSource {
  std::string path;
  int fd = -1;
};

struct DecodeControl {
  // Checked between blocks, from any thread: once set, decoding stops and the outcome says
  // `cancelled`.
  const std::atomic<bool>* cancel = nullptr;
  // Called between blocks on the decoding thread with the share read so far (0..1), or -1
  // while the length is unknown.
  std::function<void(double)> progress;
};

struct AudioFormat {
  double sampleRate = 0;
  int channels = 0;
  std::uint64_t frames = 0;  // as the file announces it, 0 when unknown
};

struct DecodeStatus {
  std::string error;       // empty on success: the message to show about the file otherwise
  bool cancelled = false;  // stopped through DecodeControl::cancel; `error` is then empty
  bool ok() const { return error.empty() && !cancelled; }
};

// Decodes the whole source: `begin` once with its format (returning false stops there),
// then `block` with interleaved frames until the end. At most BLOCK_SAMPLES samples a block.
inline constexpr std::size_t BLOCK_SAMPLES = 1 << 16;
DecodeStatus decodeAudio(const AudioSource& source,
                         const std::function<bool(const AudioFormat&)>& begin,
                         const std::function<void(const float*, std::size_t)>& block,
                         const DecodeControl& control = {});

// A fingerprint of decoded audio, its format and every sample: two files with equal digests hold
// the same sound, whatever else (tags, padding, the layout of their boxes) differs between them.
struct AudioDigest {
  double sampleRate = 0;
  int channels = 0;
  std::uint64_t frames = 0;
  std::uint64_t hash = 0;
  bool operator==(const AudioDigest&) const = default;
};

// Decodes the whole source into its digest.
DecodeStatus digestAudio(const AudioSource& source, AudioDigest& digest, const DecodeControl& control = {});

// A file decoded straight into a StreamingAnalysis: its answer and overview.
struct AudioAnalysis {
  DecodeStatus status;    // when not ok, `outcome` holds nothing
  AudioFormat format;
  StreamOutcome outcome;  // analysis (with the engine's own refusals), overview, duration
  AudioDigest digest;     // of the audio analysed, for comparing it with another file's later
};

// With a range, the answer is the plausible tempo inside it (see TempoRange).
AudioAnalysis analyzeAudio(const AudioSource& source, const DecodeControl& control = {},
                           const TempoRange& range = {});

// A file read from any point, a window of frames at a time: what the desktop program's preview
// plays, so that hours of audio are never held decoded. Reading on from where the last window
// ended costs nothing more than decoding; a window elsewhere seeks (libsndfile, or GStreamer's
// accurate seek), or where a format cannot seek, reads up to it. Not thread-safe: one reader at
// a time.
class AudioWindows {
 public:
  // Opens the source as decodeAudio does; null with `status` saying why when it cannot.
  static std::unique_ptr<AudioWindows> open(const AudioSource& source, DecodeStatus& status,
                                            const DecodeControl& control = {});
  ~AudioWindows();
  AudioWindows(const AudioWindows&) = delete;
  AudioWindows& operator=(const AudioWindows&) = delete;

  const AudioFormat& format() const;
  // Frames [first, first + frames) into `out`, interleaved: fewer (down to none) where the audio
  // ends. A decoder's failure is in the status, with what was read before it in `out`.
  DecodeStatus read(std::uint64_t first, std::size_t frames, std::vector<float>& out);

 private:
  struct State;
  explicit AudioWindows(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Loads beforehand what the first compressed file would otherwise wait for: GStreamer's
// registry and the plugins an M4A file goes through (with their codec libraries), about a tenth
// of a second of loading. Any thread, any number of times; the work is done once.
void prepareDecoding();

}  // namespace orlenna
