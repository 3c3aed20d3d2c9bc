// How well a uniform beat grid fits the envelope: the mean envelope strength at the grid
// points, maximised over the grid's phase.
#pragma once

#include <span>
#include <vector>

namespace orlenna {

struct GridMatch {
  double score = 0;  // mean envelope strength at the grid points, 0 or more
  double phase = 0;  // frame position of the first grid point, from the segment's start
  double alt = 1;    // weaker / stronger of the even and odd points' means; 1 = no alternation
};

// Phase steps per grid: half a frame of resolution whatever the tempo, within these bounds.
inline constexpr int GRID_MIN_STEPS = 20;
inline constexpr int GRID_MAX_STEPS = 96;

// The phase steps of a grid of `period` frames.
int gridSteps(double period);

// Phase p of `steps` over one period: period x p / steps reduced into [0, period).
double gridPhase(double period, int p, int steps);

// The best of `steps` phases of a grid of `period` frames over frames [from, to).
GridMatch segScore(std::span<const float> odf, double from, double to, double period, int steps);

// The grid's mean envelope strength in each segment of `seg` frames (the last may be
// shorter), for each of `steps` phases counted from frame 0 rather than from the segment: a
// phase is the same grid in every segment, so a beat can be followed from one to the next.
std::vector<std::vector<double>> segmentPhaseMeans(std::span<const float> odf, double period, int steps,
                                                   double seg);

// The grid score of a tempo, averaged over segments of segSec seconds, each with its own
// phase; segSec = 0 measures the whole envelope at once. The full-length peak over tempo is
// extremely narrow (on 30 s a 0.2% error moves the grid by several frames by the end), so
// short segments give the broad maximum a coarse search needs.
GridMatch gridScore(std::span<const float> odf, double fps, double bpm, double segSec);

}  // namespace orlenna
