// What the detector measures before it decides: the normalised onset envelopes of the
// analysed stretch and the refined finalist tempos with the leader's half and double.
#pragma once

#include "loudest_stretch.h"
#include "search_ladder.h"

#include <string>
#include <vector>

namespace orlenna {

struct Evidence {
  std::string error;            // set when there is nothing to decide on; nothing else is then
  std::vector<float> odf, low, mid;  // normalised full-band, low-band and mid-band envelopes
  std::vector<float> chroma;    // CHROMA_BINS pitch-class values per frame (onset_envelope.h)
  double fps = 0;               // envelope frames per second
  double mean = 0;              // mean of odf
  std::vector<ScoredTempo> finals;  // by score, highest first
};

Evidence gatherEvidence(const WorkingSignal& signal);

}  // namespace orlenna
