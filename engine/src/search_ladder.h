// Scoring a tempo and homing in on the best tempo near a starting value.
#pragma once

#include <optional>
#include <span>

namespace orlenna {

struct ScoredTempo {
  double bpm = 0;    // not rounded
  double score = 0;  // raw x tempoPrior x alternation factor: what ranks candidates
  double raw = 0;    // the grid score alone
  double phase = 0;  // frames from the start of the analysed stretch
  double alt = 1;    // the alternation factor applied (already through altPenalty)
};

// Tempos tried per rung: RUNG_TEMPOS + 1 evenly spaced over the rung's window.
inline constexpr int RUNG_TEMPOS = 40;
// A rung's window never shrinks faster than this factor of its step...
inline constexpr double RUNG_WINDOW_STEPS = 1.5;
// ...nor below this many times the tempo resolution of its segments, bpm / (fps x T).
inline constexpr double RUNG_WINDOW_RESOLUTIONS = 2;

// Segment lengths in seconds (0 = the whole envelope) and window spans of the two searches.
inline constexpr double PRESCORE_LADDER[] = {4};
inline constexpr double PRESCORE_SPAN = 0.025;
inline constexpr double REFINE_LADDER[] = {4, 12, 40, 0};
inline constexpr double REFINE_SPAN = 0.03;
// Segment length of the alternation measured by fullScore when no factor is given.
inline constexpr double FULL_SCORE_ALT_SEGMENT = 4;

// A sequence of passes (rungs) around bpm0 +- span: each rung narrows the tempo window and
// lengthens the segments so that its resolution stays ahead of the width of the peak, then
// a parabola through the last rung's neighbours polishes the answer between tried tempos.
ScoredTempo searchLadder(std::span<const float> odf, double fps, double bpm0,
                         std::span<const double> ladder, double span);

// The score at one tempo with a given alternation factor.
ScoredTempo scoreAt(std::span<const float> odf, double fps, double bpm, double segSec, double alt);

// A cheap look (one rung of 4 s segments, +-2.5%) that weeds out empty candidates.
ScoredTempo prescore(std::span<const float> odf, double fps, double bpm);

// The full refinement: rungs of 4, 12 and 40 s and the whole length, +-3%, then the polish.
ScoredTempo refine(std::span<const float> odf, double fps, double bpm);

// The exact full-length score at one tempo, without search. Without a factor, the
// alternation of 4 s segments gives it.
ScoredTempo fullScore(std::span<const float> odf, double fps, double bpm,
                      std::optional<double> alt = std::nullopt);

}  // namespace orlenna
