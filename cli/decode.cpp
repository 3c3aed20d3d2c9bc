#include "decode.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

#include "constants.h"
#include "stream_resample.h"
#include "stretch_keeper.h"

namespace orlenna::cli {

namespace {

constexpr sf_count_t kBlockFrames = 1 << 16;

struct CloseFile {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// The page's mix: per sample, the channels are summed in 32-bit floats, channel 0 first,
// then divided by the channel count.
void mixToMono(const float* interleaved, sf_count_t frames, int channels, float* mono) {
  if (channels == 2) {
    // The common case, with the channel loop unrolled; the same additions in the same order.
    for (sf_count_t i = 0; i < frames; ++i) {
      float sum = 0.0f;
      sum += interleaved[2 * i];
      sum += interleaved[2 * i + 1];
      mono[i] = sum / 2.0f;
    }
    return;
  }
  for (sf_count_t i = 0; i < frames; ++i) {
    const float* frame = interleaved + i * channels;
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += frame[c];
    mono[i] = channels > 1 ? sum / static_cast<float>(channels) : sum;
  }
}

}  // namespace

DecodedSignal decodeFile(const std::string& path) {
  DecodedSignal out;
  SF_INFO info{};
  std::unique_ptr<SNDFILE, CloseFile> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) {
    out.error = sf_strerror(nullptr);
    return out;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    out.error = "File holds no audio";
    return out;
  }

  StreamResampler resampler(info.samplerate);
  StretchKeeper keeper;
  if (info.frames > 0) {
    // From the header, which may lie: the keeper caps what it sets aside.
    const double expected = std::min(1e9, static_cast<double>(info.frames) * (SR / info.samplerate));
    keeper.reserve(static_cast<std::size_t>(expected) + 1);
  }
  std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * info.channels);
  std::vector<float> mono(static_cast<std::size_t>(kBlockFrames));
  sf_count_t decoded = 0;
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), block.data(), kBlockFrames);
    if (got <= 0) break;
    mixToMono(block.data(), got, info.channels, mono.data());
    resampler.push(mono.data(), static_cast<std::size_t>(got));
    resampler.drainTo(keeper);
    decoded += got;
  }
  // A decoder that stops on damaged data says so here; a file cut short simply ends.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    out.error = sf_strerror(file.get());
    return out;
  }
  resampler.finish();
  out.duration = static_cast<double>(decoded) / info.samplerate;
  if (resampler.refused() || resampler.sawInvalidSample()) {
    // The engine words the refusal from the rate, or from the one invalid sample kept.
    out.sampleRate = resampler.outputRate();
    out.samples = resampler.takeOutput();
    return out;
  }
  resampler.drainTo(keeper);
  out.sampleRate = SR;
  out.stretch = true;
  out.start = keeper.start();
  out.length = keeper.length();
  out.samples = keeper.takeStretch();
  return out;
}

}  // namespace orlenna::cli
