// The detection result: tempo, confidence, notes, halving and doubling, listening with the
// overview and the close-up of the beats, and handing the tempo to the rest of the program.
import { $ } from '../dom.js';
import { S, persist } from '../state.js';
import { redraw } from '../redraw.js';
import { det } from './record.js';
import { drawWave, waveHidden, waveOutdated } from './wave.js';
import { closeUpAt, closeUpTime, closeUpWindow, drawCloseUp, moveCloseUp } from './closeup.js';
import { startPreview, stopPreview, previewPlaying, previewPosition, wakeAudio } from './preview.js';
import {
  appliedBpm, clickPosition, confidenceView, noteLine, octaveButtons, playablePosition, rescaled, tempoText,
} from './result-text.js';

// How long "Use this BPM" reads "Applied" (ms).
const APPLIED_MS = 900;
let appliedTimer = null;
// While another file is being analysed, the result on screen is the previous file's: its actions
// wait, so that none of them is taken for the new file's.
let analysing = false;

const ACTIONS = ['t-half', 't-double', 't-play', 't-use'];

// `draw` false leaves the two canvases for later: a new answer's tempo shows first.
export function renderDetect({ draw = true } = {}) {
  if (!det) return;
  const tempo = tempoText(det.bpm);
  $('t-det').textContent = tempo.text;
  $('t-detbox').dataset.cv = tempo.copy;

  const confidence = confidenceView(det.confidence);
  $('t-confbar').style.width = `${confidence.percent}%`;
  $('t-conf').classList.toggle('mid', confidence.barClass === 'mid');
  $('t-conf').classList.toggle('low', confidence.barClass === 'low');
  $('t-conftext').textContent = confidence.caption;

  $('t-detnote').textContent = noteLine(det);

  const { half, double } = octaveButtons(det.bpm, det.duration);
  $('t-half').textContent = half.text;
  $('t-double').textContent = double.text;
  $('t-half').disabled = analysing || !half.enabled;
  $('t-double').disabled = analysing || !double.enabled;
  $('t-play').disabled = analysing;
  $('t-use').disabled = analysing;
  $('t-detect').classList.toggle('analysing', analysing);

  if (draw) drawResult();
}

export function drawResult() {
  drawWave();
  drawCloseUp();
}

// A new file is being analysed (true), or no longer is (false).
export function setAnalysing(on, render = { draw: true }) {
  analysing = on;
  if (det) renderDetect(render);
  else for (const id of ACTIONS) $(id).disabled = on;
}

// By hand, after the detector chose the wrong metrical level. The grid keeps its anchor beat
// and downbeat; the loop claim goes, since the file no longer holds that many bars of the
// tempo shown.
export function rescaleDetected(factor) {
  if (!det || analysing) return;
  const next = rescaled(det.bpm, factor, det.duration);
  if (next === null) return;
  stopPreview();
  det.bpm = next;
  det.snapped = null;
  renderDetect();
}

function useDetected() {
  if (!det || analysing) return;
  S.bpm = appliedBpm(det.bpm);
  persist();
  redraw();
  const button = $('t-use');
  button.textContent = 'Applied';
  clearTimeout(appliedTimer);
  appliedTimer = setTimeout(() => {
    button.textContent = 'Use this BPM';
  }, APPLIED_MS);
}

// Plays from `from` seconds, with the close-up brought there.
function playFrom(from) {
  if (!det || analysing) return;
  closeUpAt(from);
  startPreview(from);
}

// The close-up's keys: the arrows move it (or, while playing, the playback) by a bar; Home and End
// go to the file's ends; Enter plays from its left edge, or stops.
function onCloseUpKey(event) {
  if (!det || event.altKey || event.ctrlKey || event.metaKey) return;
  const bars = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
  if (bars !== undefined) {
    if (previewPlaying()) playFrom(Math.max(0, previewPosition() + (bars * 4 * 60) / det.bpm));
    else {
      moveCloseUp(bars);
      drawWave();
      drawCloseUp();
    }
  } else if (event.key === 'Home' || event.key === 'End') {
    stopPreview();
    closeUpAt(event.key === 'Home' ? 0 : det.duration);
    drawWave();
    drawCloseUp();
  } else if (event.key === 'Enter') {
    if (previewPlaying()) stopPreview();
    else if (!analysing) startPreview(closeUpWindow().from);
  } else {
    return;
  }
  event.preventDefault();
}

// Redrawn whenever a canvas changes size: a resized window, and its tool shown again after
// another one (hidden, a canvas has no size, and the web view may drop what it showed). A playing
// preview redraws on every frame anyway.
function redrawOnResize() {
  const canvas = $('t-wave');
  new ResizeObserver(() => {
    const width = canvas.clientWidth;
    if (!width) waveHidden();
    else if (det && !previewPlaying() && waveOutdated(width)) {
      drawWave();
      drawCloseUp();
    }
  }).observe(canvas);
}

export function bindResultView() {
  $('t-play').addEventListener('click', () => {
    if (previewPlaying()) stopPreview();
    else playFrom(0); // the file's start: on a long track the first grid beat may lie mid-song
  });
  $('t-wave').addEventListener('click', (event) => {
    if (!det) return;
    const box = event.currentTarget.getBoundingClientRect();
    playFrom(clickPosition(event.clientX - box.left, box.width, det.duration));
  });
  $('t-zoom').addEventListener('click', (event) => {
    if (!det || analysing) return;
    const box = event.currentTarget.getBoundingClientRect();
    startPreview(playablePosition(closeUpTime(event.clientX - box.left, box.width), det.duration));
  });
  $('t-zoom').addEventListener('keydown', onCloseUpKey);
  // A sleeping audio output takes a moment to wake: the pointer or the focus coming to the result
  // wakes it before the click that plays.
  $('t-result').addEventListener('pointerenter', wakeAudio);
  $('t-result').addEventListener('focusin', wakeAudio);
  $('t-half').addEventListener('click', () => rescaleDetected(0.5));
  $('t-double').addEventListener('click', () => rescaleDetected(2));
  $('t-use').addEventListener('click', useDetected);
  redrawOnResize();
}
