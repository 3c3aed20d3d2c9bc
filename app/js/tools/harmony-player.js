// The progression player and the edits of its loop. The loop holds scale degrees, so every chord is
// spelled and voiced in the key selected at the moment it sounds.
import { S, persist } from '../state.js';
import { noteHz } from '../music.js';
import { stat } from '../stats.js';
import { audio, guarded, playTriad } from '../audio.js';
import { degreeRootPC } from './harmony-keys.js';
import { chordPeriodMs, loopIsFull, nextStep, presetDegrees } from './harmony-loop.js';
import { renderHarmony, selection } from './harmony-view.js';

let pTimer = null;

// Roots stay in octave 3 (C3..B3): they wrap at B3 rather than climbing above the tonic.
export function playDegree(d) {
  const sel = selection();
  playTriad(noteHz(degreeRootPC(sel, d), 3, S.a4), sel.qualities[d]);
}

export function stopProg() {
  if (pTimer !== null) clearInterval(pTimer);
  pTimer = null;
  S.pPlaying = false;
  S.pStep = null;
}

function tick() {
  if (!S.prog.length) {
    stopProg();
    renderHarmony();
    return;
  }
  S.pStep = nextStep(S.pStep, S.prog.length);
  playDegree(S.prog[S.pStep]);
  renderHarmony();
}

export function startProg() {
  if (!S.prog.length) return;
  stat('play-progression');
  // Inside the click, so the context may start; if there is no audio at all this throws and
  // playback stays stopped.
  audio();
  if (pTimer !== null) clearInterval(pTimer);
  S.pPlaying = true;
  S.pStep = 0;
  playDegree(S.prog[0]);
  // The period is fixed for the run: a tempo change applies from the next start.
  pTimer = setInterval(tick, chordPeriodMs(S.bpm));
  renderHarmony();
}

export function togglePlay() {
  if (S.pPlaying) stopProg();
  else guarded(startProg);
  renderHarmony();
}

// Edits never move S.pStep: the next tick advances the old index modulo the new length.
// A full loop takes no more chords; the chip still sounds its chord.
export function addDegree(d) {
  if (loopIsFull(S.prog)) {
    playDegree(d);
    return;
  }
  S.prog.push(d);
  persist();
  renderHarmony();
  playDegree(d);
}

export function removeAt(i) {
  S.prog.splice(i, 1);
  if (!S.prog.length) stopProg();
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
  persist();
  renderHarmony();
}
