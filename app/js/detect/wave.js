// The waveform overview with the detected beat grid and the preview's playhead.
import { $ } from '../dom.js';
import { det } from './record.js';
import { gridLines } from './grid.js';
import { closeUpWindow } from './closeup.js';
import {
  BAR_COLOR, BAR_WIDTH_PX, BEAT_COLOR, BEAT_SPAN, BEAT_TOP, BEAT_WIDTH_PX, CLOSEUP_BAND_COLOR, MIN_HALF_HEIGHT_PX,
  PLAYHEAD_COLOR, PLAYHEAD_WIDTH_PX, WAVE_COLOR, canvasForDrawing,
} from './canvas.js';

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

// `playhead` in seconds of the file, or undefined.
export function drawWave(playhead) {
  const drawing = det && canvasForDrawing($('t-wave'));
  if (!drawing) return;
  const { ctx, w, h } = drawing;

  const shown = closeUpWindow();
  if (shown) {
    ctx.fillStyle = CLOSEUP_BAND_COLOR;
    ctx.fillRect((shown.from / det.duration) * w, 0, ((shown.to - shown.from) / det.duration) * w, h);
  }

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
