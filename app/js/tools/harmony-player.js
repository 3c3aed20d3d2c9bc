// The progression player and the edits of its loop. The loop holds scale degrees, so every chord is
// spelled and voiced in the key selected at the moment it sounds.
import { S, persist } from '../state.js';
import { noteHz } from '../music.js';
import { playTriad } from '../audio.js';
import { makePlayer } from '../player.js';
import { degreeRootPC } from './harmony-keys.js';
import { chordPeriodMs, loopIsFull, nextStep, presetDegrees } from './harmony-loop.js';
import { renderHarmony, selection } from './harmony-view.js';

// Roots stay in octave 3 (C3..B3): they wrap at B3 rather than climbing above the tonic.
// `at` (seconds on the audio clock) places the chord ahead; returns its silencer, or null.
export function playDegree(d, at) {
  const sel = selection();
  return playTriad(noteHz(degreeRootPC(sel, d), 3, S.a4), sel.qualities[d], at);
}

// The loop: one chord every two beats until stopped, or until the loop is emptied. The period is
// fixed for the run, so a tempo change applies from the next start; each chord is spelled in the key
// selected when it is placed. An empty loop does not start.
const progression = makePlayer({
  playing: 'pPlaying',
  step: 'pStep',
  event: 'play-progression',
  canStart: () => S.prog.length > 0,
  run: () => ({
    periodS: chordPeriodMs(S.bpm) / 1000,
    next: (previous) => {
      if (!S.prog.length) return null;
      return previous === null ? 0 : nextStep(previous, S.prog.length);
    },
    sound: (step, t) => playDegree(S.prog[step], t),
  }),
  render: renderHarmony,
});

export const startProg = progression.start;
export const stopProg = progression.stop;
export const togglePlay = progression.toggle;
// Key and loop changes are heard from the next chord on: the chord queued ahead is placed again.
export const replanProg = progression.reschedule;

// Edits never move S.pStep: the next tick advances the old index modulo the new length.
// A full loop takes no more chords; the chip still sounds its chord.
export function addDegree(d) {
  if (loopIsFull(S.prog)) {
    playDegree(d);
    return;
  }
  S.prog.push(d);
  replanProg();
  persist();
  renderHarmony();
  playDegree(d);
}

export function removeAt(i) {
  S.prog.splice(i, 1);
  if (!S.prog.length) stopProg();
  else replanProg();
  persist();
  renderHarmony();
}

export function clearLoop() {
  stopProg();
  S.prog = [];
  persist();
  renderHarmony();
}

export function applyPreset(value) {
  if (!value) return;
  S.prog = presetDegrees(value);
  replanProg();
  persist();
  renderHarmony();
}
