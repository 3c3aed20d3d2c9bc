// The onset envelope: a spectral flux of the SuperFlux kind. Each band of a frame is
// compared not with the same band of the previous frame but with the largest of that band
// and its two neighbours there, so vibrato and glissando stop looking like attacks while
// real hits pass untouched. A second envelope keeps only the low bands, where the kick
// drum lives, for placing the bar; a third the middle bands, where the snare's body and the
// chords' attacks are and the hi-hats are not, for telling the backbeat. Beside the flux, the
// pitched middle of the spectrum folded into twelve pitch classes (a chroma) says when the
// harmony changes, whatever plays it.
#pragma once

#include <span>
#include <vector>

namespace orlenna {

struct OnsetEnvelope {
  std::vector<float> odf;  // full-band flux, one value per frame
  std::vector<float> low;  // flux of the bands centred below LOW_BAND_HZ
  std::vector<float> mid;  // flux of the bands centred from LOW_BAND_HZ to below MID_BAND_HZ
  // CHROMA_BINS values per frame: the compressed bands centred from CHROMA_LOW_HZ to below
  // MID_BAND_HZ, summed by the pitch class of their centres
  std::vector<float> chroma;
  double fps = 0;          // frames per second
};

// Bands centred below this frequency make up the low envelope.
inline constexpr double LOW_BAND_HZ = 220;
inline constexpr double MID_BAND_HZ = 2000;
// Below this the FFT's bins are much wider than a semitone, so the bands there blur the pitch.
inline constexpr double CHROMA_LOW_HZ = 300;
inline constexpr int CHROMA_BINS = 12;
// Compression of a band's magnitude before the flux, ln(1 + 15 s): stronger compression lets
// a quiet broadband hi-hat give as much flux as a kick drum (set by trial runs).
inline constexpr double BAND_COMPRESSION = 15;
// Bands per octave and their range.
inline constexpr int BANDS_PER_OCTAVE = 12;
inline constexpr double BAND_MIN_HZ = 30;
inline constexpr double BAND_MAX_HZ = 11000;

// Frame count for a signal of `length` samples: at least 1.
std::size_t envelopeFrames(std::size_t length);

OnsetEnvelope onsetEnvelope(std::span<const float> x, double sr);

}  // namespace orlenna
