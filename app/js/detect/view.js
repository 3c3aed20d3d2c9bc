// The detection result: tempo, confidence, notes, halving and doubling, and handing the tempo
// to the rest of the program.
import { $ } from '../dom.js';
import { S, persist } from '../state.js';
import { redraw } from '../redraw.js';
import { det } from './record.js';
import { drawWave, waveHidden, waveOutdated } from './wave.js';
import { startPreview, stopPreview, previewPlaying } from './preview.js';
import { appliedBpm, clickPosition, confidenceView, noteLine, octaveButtons, rescaled, tempoText } from './result-text.js';

// How long "Use this BPM" reads "Applied" (ms).
const APPLIED_MS = 900;
let appliedTimer = null;

export function renderDetect() {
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

  const { half, double } = octaveButtons(det.bpm);
  $('t-half').textContent = half.text;
  $('t-half').disabled = !half.enabled;
  $('t-double').textContent = double.text;
  $('t-double').disabled = !double.enabled;

  // Which audio the preview plays: a file the desktop program analysed streams from the disk.
  $('t-play').title = det.buffer ? 'Plays the decoded file' : 'Streams the file from the disk as it plays';

  drawWave();
}

// By hand, after the detector chose the wrong metrical level. The grid keeps its anchor beat
// and downbeat; the loop claim goes, since the file no longer holds that many bars of the
// tempo shown.
export function rescaleDetected(factor) {
  if (!det) return;
  const next = rescaled(det.bpm, factor);
  if (next === null) return;
  stopPreview();
  det.bpm = next;
  det.snapped = null;
  renderDetect();
}

function useDetected() {
  if (!det) return;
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

export function bindResultView() {
  $('t-play').addEventListener('click', () => {
    if (previewPlaying()) stopPreview();
    else startPreview(0); // the file's start: on a long track the first grid beat may lie mid-song
  });
  $('t-wave').addEventListener('click', (event) => {
    if (!det) return;
    const box = event.currentTarget.getBoundingClientRect();
    startPreview(clickPosition(event.clientX - box.left, box.width, det.duration));
  });
  $('t-half').addEventListener('click', () => rescaleDetected(0.5));
  $('t-double').addEventListener('click', () => rescaleDetected(2));
  $('t-use').addEventListener('click', useDetected);
  // Redrawn whenever the canvas changes size: a resized window, and its tool shown again after
  // another one (hidden, the canvas has no size, and the web view may drop what it showed).
  // A playing preview redraws on every frame anyway.
  const canvas = $('t-wave');
  new ResizeObserver(() => {
    const width = canvas.clientWidth;
    if (!width) waveHidden();
    else if (det && !previewPlaying() && waveOutdated(width)) drawWave();
  }).observe(canvas);
}
