// Rhythm tool: Euclidean patterns on the step wheel, played as a metronome.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { compact, f1 } from '../format.js';
import { setMetric } from '../copy.js';
import { stat } from '../stats.js';
import { audio, playTick } from '../audio.js';
import { euclid, stepMs, stepChange, parsePreset, patternName, wheelMarkup } from './rhythm-math.js';

export { euclid, stepMs };

export const rhythm = { id: 'rhythm', bind: bindRhythm, render: renderRhythm, stop: stopEuclid };

// The metronome schedules its ticks a little ahead on the audio clock, so they land exactly on the
// step grid however late the page's timer fires; the timer only tops the schedule up and moves the
// highlight to the step now sounding. Ticks still queued are taken off the output when playback
// stops, and rescheduled when the pattern changes, so both are heard at once.
// Where the audio clock stands still (a context that cannot start, as in a web view with no
// output device) the steps follow the timer instead, each tick sounding when its step comes.
const LOOKAHEAD_S = 0.1; // how far ahead of the audio clock ticks are placed
const PUMP_MS = 25; // how often the schedule is topped up; well under the look-ahead

let eTimer = null;
let ctx = null; // the audio context playback runs on
let stepS = 0; // the step length in seconds, fixed at start
let nextT = 0; // audio-clock time of the next step not yet scheduled
let lastStep = 0; // the step index of the last tick scheduled
let queued = []; // ticks scheduled but not yet sounding: { step, t, silence }
let nextWall = 0; // performance.now() of the next step while the audio clock stands still

function scheduleStep(t) {
  lastStep = (lastStep + 1) % S.eN; // n is read afresh: lowering it wraps the position
  const silence = playTick(euclid(S.eK, S.eN, S.eR)[lastStep], t);
  queued.push({ step: lastStep, t, silence });
}

// Moves the highlight to the latest queued tick that has begun sounding.
function catchUp(now) {
  let sounding = null;
  while (queued.length && queued[0].t <= now) sounding = queued.shift().step;
  if (sounding === null) return;
  S.eStep = sounding;
  renderRhythm();
}

function stepByTimer() {
  const wall = performance.now();
  if (wall < nextWall) return;
  nextWall = Math.max(nextWall + stepS * 1000, wall);
  lastStep = (S.eStep + 1) % S.eN;
  S.eStep = lastStep;
  playTick(euclid(S.eK, S.eN, S.eR)[lastStep]);
  renderRhythm();
}

function pump() {
  if (ctx.state !== 'running') {
    stepByTimer();
    return;
  }
  const now = ctx.currentTime;
  catchUp(now);
  // After a stall longer than the look-ahead the grid restarts from now rather than bursting.
  if (nextT < now) nextT = now;
  while (nextT < now + LOOKAHEAD_S) {
    scheduleStep(nextT);
    nextT += stepS;
  }
}

// Takes the ticks not yet begun off the output; returns the earliest of them.
function unqueue() {
  const now = ctx?.currentTime ?? 0;
  catchUp(now);
  for (const tick of queued) tick.silence?.();
  const first = queued[0];
  queued = [];
  return first;
}

// The pattern changed while playing: the ticks queued ahead are played again from the new one.
function reschedule() {
  if (!S.ePlaying) return;
  const first = unqueue();
  if (first) nextT = first.t;
  lastStep = S.eStep;
  pump();
}

export function startEuclid() {
  stat('play-rhythm');
  // Without any audio there is nothing to play: stay stopped.
  try {
    ctx = audio();
  } catch (err) {
    console.warn('audio:', err);
    return;
  }
  stopEuclid();
  S.ePlaying = true;
  S.eStep = 0;
  lastStep = 0;
  stepS = stepMs(S.bpm, S.eNote) / 1000;
  const t0 = ctx.currentTime;
  playTick(euclid(S.eK, S.eN, S.eR)[0], t0);
  nextT = t0 + stepS;
  nextWall = performance.now() + stepS * 1000;
  eTimer = setInterval(pump, PUMP_MS);
  pump();
  renderRhythm();
}

export function stopEuclid() {
  clearInterval(eTimer);
  eTimer = null;
  if (S.ePlaying) unqueue();
  S.ePlaying = false;
  S.eStep = null;
}

export function renderRhythm() {
  const { eK: k, eN: n, eR: r, eNote: note } = S;
  const pattern = euclid(k, n, r);
  const ms = stepMs(S.bpm, S.eNote);
  const name = patternName(k, n);
  setMetric('r-m1', name);
  $('r-m2l').textContent = `Step 1/${note}`;
  setMetric('r-m2', `${f1(ms)} ms`, f1(ms));
  const cycle = String(Math.round(ms * n));
  setMetric('r-m3', `${cycle} ms`, cycle);
  $('r-nv').textContent = n;
  $('r-kv').textContent = k;
  $('r-rv').textContent = r;
  for (const b of $('r-note').querySelectorAll('button')) b.classList.toggle('on', Number(b.dataset.n) === note);
  $('r-bpmnote').textContent = `${compact(S.bpm)} BPM from the Tempo tab`;
  const play = $('r-play');
  play.textContent = S.ePlaying ? '■ Stop' : '▶ Play';
  // A sound must always be stoppable: with no hits left the button still stops a running pattern.
  play.disabled = k === 0 && !S.ePlaying;
  $('r-svg').innerHTML = wheelMarkup({ pattern, k, n, step: S.eStep, note, ms });
}

export function bindRhythm() {
  $('r-play').addEventListener('click', () => {
    if (S.ePlaying) stopEuclid();
    else startEuclid();
    renderRhythm();
  });
  for (const b of document.querySelectorAll('#tab-rhythm [data-r]')) {
    b.addEventListener('click', () => {
      const next = stepChange({ n: S.eN, k: S.eK, r: S.eR }, b.dataset.r);
      S.eN = next.n;
      S.eK = next.k;
      S.eR = next.r;
      persist();
      reschedule();
      renderRhythm();
    });
  }
  $('r-note').addEventListener('click', (e) => {
    const b = e.target.closest('button[data-n]');
    if (!b) return;
    S.eNote = Number(b.dataset.n);
    // The period is fixed at start: a new step length restarts from step 0.
    if (S.ePlaying) {
      stopEuclid();
      startEuclid();
    }
    persist();
    renderRhythm();
  });
  const presets = $('r-preset');
  presets.addEventListener('change', () => {
    const preset = parsePreset(presets.value);
    if (!preset) return;
    S.eK = preset.k;
    S.eN = preset.n;
    S.eR = 0;
    presets.value = '';
    persist();
    reschedule();
    renderRhythm();
  });
}
