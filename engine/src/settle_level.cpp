#include "settle_level.h"

#include "constants.h"
#include "follow_beat.h"
#include "round_tempo.h"

#include <cmath>

namespace orlenna {
namespace {

constexpr int FOLLOW_PASSES = 4;
// The average tempo is read off a track that may turn three times as fast as the levels'
// features allow. A band that sways a percent around its tempo over half a minute changes it
// by up to 0.8 % from one 4 s segment to the next; a stiffer track cuts the corners of the
// sway and tilts the line through it. The features keep the stiffer track, which bends
// less towards the beats of a wrong level.
constexpr double SETTLE_TURN = 3 * FOLLOW_TURN;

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

// The average tempo of the beat followed from `tempo`: a band that sways around its tempo
// fits a grid at the pace of one stretch better than at its average, and the drift of the
// beat along that grid tells the average. Again from the grid at that average, which the
// track follows better, up to FOLLOW_PASSES times; a drift below one frame over the file is
// no drift.
ScoredTempo followedTempo(const Evidence& ev, ScoredTempo tempo) {
  const double frames = static_cast<double>(ev.odf.size());
  for (int pass = 0; pass < FOLLOW_PASSES; ++pass) {
    const double period = ev.fps * 60 / tempo.bpm;
    const double drift = averageDrift(followBeat(ev.odf, ev.fps, period, tempo.phase, SETTLE_TURN));
    if (!(std::fabs(drift) * frames > 1)) break;
    const double bpm = tempo.bpm / (1 + drift);
    if (bpm < BPM_MIN || bpm > BPM_MAX) break;
    tempo = fullScore(ev.odf, ev.fps, bpm, tempo.alt);
  }
  return tempo;
}

}  // namespace

SettledTempo settleLevel(const Evidence& ev, double duration, const Level& level) {
  SettledTempo out;
  out.tempo = measured(ev, level);
  // A beat that drifts against its grid is played live, and a live take is no exported loop,
  // however nearly whole bars it happens to last.
  const ScoredTempo followed = followedTempo(ev, out.tempo);
  if (followed.bpm == out.tempo.bpm) out.loop = snapToLoop(ev.odf, ev.fps, duration, out.tempo, true);
  out.tempo = out.loop ? out.loop->tempo : roundTempo(ev.odf, ev.fps, followed);
  return out;
}

}  // namespace orlenna
