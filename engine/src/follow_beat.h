// A beat followed through a file whose tempo strays a little around its average, as a band
// without a click plays: the grid's phase from one 4 s segment to the next.
#pragma once

#include <span>
#include <vector>

namespace orlenna {

// Segment length in seconds: each may set its own phase.
inline constexpr double FOLLOW_SEGMENT = 4;
// A band playing without a click strays a percent or two from its average tempo, and its beat
// then moves against any one grid. A beat is followed up to FOLLOW_DRIFT from the average
// tempo, its tempo changing by at most FOLLOW_TURN from one segment to the next.
inline constexpr double FOLLOW_DRIFT = 0.02;
inline constexpr double FOLLOW_TURN = 0.0025;

// Where the beats of a grid of `period` frames fall: beat j near j x period + offset(j x period).
struct PhaseTrack {
  double seg = 0;               // frames per segment
  std::vector<double> offsets;  // the phase at each segment's centre, in frames, unwrapped

  // The phase at frame t: linear between the segments' centres, held beyond the first and last.
  double at(double t) const;
};

struct FollowedBeat {
  double followed = 0;  // the grid's strength along the track, summed over the segments
  double free = 0;      // the same when every segment has its own best phase
  PhaseTrack track;
  // How much the grid along the track stands out in each segment: its strength there less the
  // mean over all phases, 0 at least; little in a segment without a beat (a breakdown).
  std::vector<double> contrast;
};

// Follows the grid of `period` frames through `env` (`fps` frames a second), starting from the
// phase nearest `phase`, its tempo changing by at most `turnLimit` from one segment to the
// next; a beat that cannot be followed (too short a file) gets a constant track.
FollowedBeat followBeat(std::span<const float> env, double fps, double period, double phase,
                        double turnLimit = FOLLOW_TURN);

// A segment holds a beat when its contrast exceeds this share of the median segment's.
inline constexpr double DRIFT_SEGMENT_FLOOR = 0.5;

// A segment is left out of the line when its phase is further from it than DRIFT_OUTLIER_SPREAD
// standard deviations of all the segments' (estimated from their median distance) and more
// than DRIFT_OUTLIER_FRAMES; the line is fitted again, up to DRIFT_OUTLIER_PASSES times.
inline constexpr double DRIFT_OUTLIER_SPREAD = 2.5;
inline constexpr double DRIFT_OUTLIER_FRAMES = 1;
inline constexpr int DRIFT_OUTLIER_PASSES = 2;

// The track's average drift against its grid, in frames a frame: the slope of the line through
// the phases of the segments that hold a beat; 0 without two of them.
// A beat followed at `period` goes at period x (1 + drift) on average.
double averageDrift(const FollowedBeat& beat);

}  // namespace orlenna
