// A second view of the tempo, apart from grid scoring: the onsets themselves and the
// intervals between them. The commonest interval between neighbouring onsets is the
// surface rhythm's step (the tatum), the commonest between neighbouring accents or kicks the
// distance a groove repeats its weight at; both say how many grid points a beat should hold,
// whatever the sounds are. Grid scoring and interval counting fail on different music.
#pragma once

#include "follow_beat.h"

#include <span>
#include <vector>

namespace orlenna {

struct Onset {
  double at = 0;        // frame position, refined between frames
  double strength = 0;  // envelope value at the peak
};

struct OnsetIntervals {
  std::vector<Onset> onsets;   // every peak of the full-band envelope above its rms
  std::vector<Onset> accents;  // the strongest quarter of them
  std::vector<Onset> kicks;    // peaks of the low band above its rms
  // The commonest interval in frames between neighbours of each list; 0 when there are too
  // few to tell.
  double tatum = 0, accent = 0, kick = 0;
};

// Onsets per second of the full band: peaks of the normalised envelope above its rms.
double onsetRate(std::span<const float> odf, double fps);

OnsetIntervals onsetIntervals(std::span<const float> odf, std::span<const float> low);

// The share of `onsets` (by strength) within an eighth of a period of a grid of `period`
// frames whose phase `track` gives; 0 when there are none.
double onGrid(const std::vector<Onset>& onsets, double period, const PhaseTrack& track);

}  // namespace orlenna
