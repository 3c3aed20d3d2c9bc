// The metrical levels a piece could be counted at, and what the envelopes say about each.
//
// The grid score alone cannot choose between a beat and its half or double: a grid at half
// the tempo sits on the strongest hits and scores higher, a grid at twice the tempo is dense
// enough to always find something. What tells a musician's beat apart is how the bar is
// built around it: kick and backbeat alternating from beat to beat, off-beats weaker than
// beats, a few onsets per beat rather than one per bar or one per grid point, a file that
// holds a whole number of bars. Each level gets these measurements as features; the model in
// level_model.h weighs them.
#pragma once

#include "evidence.h"
#include "follow_beat.h"
#include "onset_intervals.h"
#include "search_ladder.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace orlenna {

// Ratios between a finalist and the relatives examined beside it.
inline constexpr std::array<double, 7> RELATIVES = {1, 0.5, 2, 2.0 / 3, 1.5, 0.75, 4.0 / 3};
// Two levels closer than this are one.
inline constexpr double LEVEL_DUPLICATE = 0.02;

enum LevelFeature {
  F_SCORE,       // ln of the raw grid score over the best raw score of all levels
  F_OCTAVE,      // log2(bpm / 120)
  F_OCTAVE_SQ,   // its square: a tempo prior whose width the corpus sets
  F_DENSITY_SQ,  // squared log2 of onsets per beat: a few per beat, not one per bar
  F_ALT,         // the alternation factor of the grid search (alternate beats, 4 s segments)
  F_OFFBEAT,     // off-beat over on-beat strength, full band
  F_LOW_OFFBEAT, // the same in the low band
  F_BEAT_ALT,    // weaker / stronger of beats 1+3 and 2+4, full band
  F_LOW_ALT,     // the same in the low band: the kick alternates with the backbeat
  F_BACKBEAT,    // full-band strength of the beats between the kicks over the kicks' beats
  F_BAR3,        // ln of the strongest over the mean low-band beat in a cycle of 3 beats
  F_BAR4,        // the same for 4 beats
  F_LOOP,        // 1 when the file is a whole number of 4-beat bars at this tempo
  F_MID_OFFBEAT, // off-beat over on-beat strength, middle band
  F_MID_BACKBEAT,// middle-band strength of the beats between the kicks over the kicks' beats
  F_MID_ALT,     // weaker / stronger of beats 1+3 and 2+4, middle band
  // ln of the grid score every 2, 3 and 4 beats over the score every beat, per band (full,
  // low, middle), phase free: a backbeat every 2 beats, a bar of 3 or 4 beats.
  F_PERIOD2, F_PERIOD3, F_PERIOD4,
  F_LOW_PERIOD2, F_LOW_PERIOD3, F_LOW_PERIOD4,
  F_MID_PERIOD2, F_MID_PERIOD3, F_MID_PERIOD4,
  F_HALF_BAR3,   // ln of the point halfway through a 3-beat bar over its 2nd and 3rd beats:
                 // six eighths counted in quarters put an accent there, three quarters do not
  // Whether a beat divides in three rather than two is no feature: a shuffle's beat does, while
  // a 6/8 counted in quarters takes its eighths in pairs, and a model that weighed it counted
  // most shuffles at 3/2 of their beat. The thirds' pattern tells the two apart:
  F_SHUFFLE,     // ln of the beat's weakest third over its mean third: a shuffle skips the
                 // middle one, while the six even eighths of 6/8 and 12/8 play all three
  F_QUARTERS,    // ln of the beat's weakest quarter over its mean quarter: sixteenths that all
                 // sound divide a beat; at its double they leave every other quarter empty
  // The second view, from the onsets rather than the grid (onset_intervals.h):
  F_DENSITY,     // log2 of onsets per beat, signed: a dance groove is not counted at one per beat
  F_TATUM,       // log2 of the period over the commonest interval between neighbouring onsets
  F_ACCENT_IOI,  // log2 of the commonest interval between accents over the period
  F_KICK_IOI,    // the same between the low band's onsets (the kicks)
  F_ACCENT_GRID, // share of the accents (by strength) on this level's grid
  F_KICK_GRID,   // share of the kicks on it
  // The envelope's likeness to itself 2, 3, 4, 6 and 8 beats later, full band and low band:
  // a groove's bar is the shortest lag at which its pattern repeats whole, and a musician
  // counts two, three or four beats to it (six eighths of a 6/8 bar are not counted as beats).
  F_REPEAT2, F_REPEAT3, F_REPEAT4, F_REPEAT6, F_REPEAT8,
  F_LOW_REPEAT2, F_LOW_REPEAT3, F_LOW_REPEAT4, F_LOW_REPEAT6, F_LOW_REPEAT8,
  // ln of the weakest beat over the mean beat in a cycle of 3 and of 4 beats, full band: a
  // musician's beats all sound, while a level at 3/2 of a shuffle leaves every third empty.
  F_WEAKEST3, F_WEAKEST4,
  // ln of how far the harmony moves in 1, 2 and 4 beats over how far it moves in twice as
  // many: chords last a bar or two of a musician's beats, so at the beat's double the
  // harmony still moves little in 4 beats, and at its half it moves as much in 2 as in 4.
  F_HARMONY1, F_HARMONY2, F_HARMONY4,
  LEVEL_FEATURES
};

// The features' names, in the order above: the trainer reads them from the engine
// (level_dump --features) and the model records those it was trained on.
inline constexpr std::array<std::string_view, LEVEL_FEATURES> LEVEL_FEATURE_NAMES = {
    "score", "octave", "octave_sq", "density_sq", "alt", "offbeat", "low_offbeat", "beat_alt", "low_alt",
    "backbeat", "bar3", "bar4", "loop", "mid_offbeat", "mid_backbeat", "mid_alt",
    "period2", "period3", "period4", "low_period2", "low_period3", "low_period4",
    "mid_period2", "mid_period3", "mid_period4", "half_bar3", "shuffle", "quarters",
    "density", "tatum", "accent_ioi", "kick_ioi", "accent_grid", "kick_grid",
    "repeat2", "repeat3", "repeat4", "repeat6", "repeat8",
    "low_repeat2", "low_repeat3", "low_repeat4", "low_repeat6", "low_repeat8",
    "weakest3", "weakest4", "harmony1", "harmony2", "harmony4"};

struct Level {
  ScoredTempo tempo;
  bool refined = false;  // measured by the full search (a finalist), not at one tempo
  std::array<double, LEVEL_FEATURES> features{};
  double logit = 0;
};

// Mean envelope at `bins` evenly spaced points per beat over a cycle of `beats` beats, the
// beats where `track` puts them (a constant track of one phase: a fixed grid).
std::vector<double> cycleProfile(std::span<const float> env, double period, const PhaseTrack& track,
                                 int beats, int bins);

// The finalists and their relatives (RELATIVES, within the tempo range, duplicates dropped,
// finalists first), each with its features. `duration` is the whole file's, for the loop fit.
std::vector<Level> metricalLevels(const Evidence& ev, double duration);

// What the features of every level share: the onsets and their intervals, the onset rate
// and the best raw score among all levels.
struct LevelContext {
  OnsetIntervals intervals;
  // The full-band and low-band envelopes smoothed over a few frames, so that a played hit a
  // frame or two early still meets its repetition, and their means removed.
  std::vector<float> smoothOdf, smoothLow;
  double onsetsPerSecond = 0;
  double bestRaw = 0;
};

// The features of one level.
void describeLevel(const Evidence& ev, double duration, const LevelContext& context, Level& level);

}  // namespace orlenna
