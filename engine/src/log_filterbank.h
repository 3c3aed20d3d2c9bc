// Triangular bands spaced logarithmically. At the low end the FFT bins are wider than the
// bands, so bands whose centres round to the same bin are merged away (they would give
// degenerate filters).
#pragma once

#include <vector>

namespace orlenna {

struct BandFilter {
  int start = 0;           // first FFT bin covered
  std::vector<float> w;    // one weight per bin from start to the upper edge, inclusive
  double hz = 0;           // centre frequency
};

// Bands of `perOctave` per octave with centres from fMin to fMax Hz for a transform of
// fftN samples at sr Hz.
std::vector<BandFilter> logFilterbank(int fftN, double sr, int perOctave, double fMin, double fMax);

// The distinct centre bins the bands are built on (exposed for checking the layout).
std::vector<int> logFilterbankCentres(int fftN, double sr, int perOctave, double fMin, double fMax,
                                      int* trialFrequencies = nullptr);

}  // namespace orlenna
