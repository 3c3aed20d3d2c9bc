#include "settle_level.h"

#include "constants.h"
#include "round_tempo.h"

#include <cmath>

namespace orlenna {
namespace {

// The level measured by the full search; a relative examined at one tempo only is refined
// now, and keeps its own measurement if the search wanders off to another level. A finalist
// on a related level can pin the tempo down better than the search on this one (a clean
// double-time hat line over a loose half-time groove): the exact relative of every finalist
// that falls on this level is measured too, and the strongest grid is kept.
ScoredTempo measured(const Evidence& ev, const Level& level) {
  const double bpm = level.tempo.bpm;
  ScoredTempo best = level.tempo;
  if (!level.refined) {
    const ScoredTempo r = refine(ev.odf, ev.fps, bpm);
    if (std::fabs(r.bpm - bpm) / bpm < LEVEL_DUPLICATE) best = r;
  }
  for (const ScoredTempo& f : ev.finals) {
    for (double ratio : RELATIVES) {
      const double v = f.bpm * ratio;
      if (v < BPM_MIN || v > BPM_MAX || !(std::fabs(v - bpm) / bpm < LEVEL_DUPLICATE)) continue;
      if (v == best.bpm) continue;
      const ScoredTempo s = fullScore(ev.odf, ev.fps, v);
      if (s.raw > best.raw) best = s;
    }
  }
  return best;
}

}  // namespace

SettledTempo settleLevel(const Evidence& ev, double duration, const Level& level) {
  SettledTempo out;
  out.tempo = measured(ev, level);
  out.loop = snapToLoop(ev.odf, ev.fps, duration, out.tempo, true);
  out.tempo = out.loop ? out.loop->tempo : roundTempo(ev.odf, ev.fps, out.tempo);
  return out;
}

}  // namespace orlenna
