// The waveform overview with the detected beat grid and the preview's playhead.
import { $ } from '../dom.js';
import { det } from './record.js';
import { gridLines } from './grid.js';

const WAVE_COLOR = 'rgba(38,34,28,0.38)';
const BAR_COLOR = 'rgba(120,102,153,0.85)';
const BEAT_COLOR = 'rgba(235,163,61,0.5)';
const PLAYHEAD_COLOR = 'rgba(173,36,33,0.9)';
const BAR_WIDTH_PX = 1.4;
const BEAT_WIDTH_PX = 1;
const PLAYHEAD_WIDTH_PX = 1.5;
// Plain beats are shorter than bar lines, so the bars stand out: from 18% of the height, over 64%.
const BEAT_TOP = 0.18;
const BEAT_SPAN = 0.64;
// Even silence leaves a hairline, so the canvas never looks empty.
const MIN_HALF_HEIGHT_PX = 0.7;

// The canvas width the waveform was last drawn at; 0 once the canvas has been hidden since.
let drawnWidth = 0;

// Whether a canvas now `width` pixels wide shows something other than the last drawing.
export const waveOutdated = (width) => width !== drawnWidth;
// Hidden, the canvas has no size, and the web view may drop what it showed.
export function waveHidden() {
  drawnWidth = 0;
}

// The height of each of `width` pixel columns: the largest of the overview columns it covers,
// whole or in part. Taking one column per pixel would drop whatever peaks fall between the picks,
// and equal clicks would draw at full, half or almost no height.
export function pixelPeaks(peaks, width) {
  const n = peaks.length;
  const out = new Float32Array(width);
  for (let px = 0; px < width; px++) {
    const from = Math.min(n - 1, Math.floor((px * n) / width));
    const to = Math.min(n, Math.max(from + 1, Math.ceil(((px + 1) * n) / width)));
    let peak = 0;
    for (let c = from; c < to; c++) if (peaks[c] > peak) peak = peaks[c];
    out[px] = peak;
  }
  return out;
}

// `playhead` in seconds of the file, or undefined. All sizes are layout pixels; the bitmap
// follows the device pixel ratio so lines stay sharp on dense screens.
export function drawWave(playhead) {
  const canvas = $('t-wave');
  if (!det || !canvas) return;
  const w = canvas.clientWidth;
  const h = canvas.clientHeight;
  if (!w) return; // its tool is hidden
  const dpr = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(w * dpr)) {
    canvas.width = Math.round(w * dpr);
    canvas.height = Math.round(h * dpr);
  }
  const ctx = canvas.getContext('2d');
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, w, h);

  ctx.fillStyle = WAVE_COLOR;
  const heights = pixelPeaks(det.peaks, w);
  for (let px = 0; px < w; px++) {
    const a = Math.max(MIN_HALF_HEIGHT_PX, heights[px] * (h / 2 - 2));
    ctx.fillRect(px, h / 2 - a, 1, 2 * a);
  }

  for (const { x, bar } of gridLines(det, w).lines) {
    if (bar) {
      ctx.fillStyle = BAR_COLOR;
      ctx.fillRect(x - BAR_WIDTH_PX / 2, 0, BAR_WIDTH_PX, h);
    } else {
      ctx.fillStyle = BEAT_COLOR;
      ctx.fillRect(x - BEAT_WIDTH_PX / 2, h * BEAT_TOP, BEAT_WIDTH_PX, h * BEAT_SPAN);
    }
  }

  drawnWidth = w;

  if (playhead !== undefined) {
    ctx.fillStyle = PLAYHEAD_COLOR;
    ctx.fillRect((playhead / det.duration) * w - PLAYHEAD_WIDTH_PX / 2, 0, PLAYHEAD_WIDTH_PX, h);
  }
}
