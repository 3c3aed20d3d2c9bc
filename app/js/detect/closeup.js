// The close-up of the beats: a few bars of the file at a time, under the overview, in which every
// beat and bar line is drawn however long the file is, so that a whole song's grid can be checked
// by eye and, with the preview, by ear. It shows the stretch the user last clicked, and scrolls
// with the playhead while the preview plays.
import { $ } from '../dom.js';
import { det } from './record.js';
import { BEATS_PER_BAR, barCount, beatsBetween } from './grid.js';
import { addPeaks, columnPeaks, peakStore, unknownSpan } from './closeup-peaks.js';
import { windowsOf } from './windows.js';
import {
  BAR_COLOR, BAR_WIDTH_PX, BEAT_COLOR, BEAT_SPAN, BEAT_TOP, BEAT_WIDTH_PX, MIN_HALF_HEIGHT_PX, PLAYHEAD_COLOR,
  PLAYHEAD_WIDTH_PX, WAVE_COLOR, canvasForDrawing,
} from './canvas.js';

export const CLOSEUP_BARS = 4;
// Audio fetched for the close-up alone comes in pieces of at most this many seconds.
const FETCH_S = 8;
const NUMBER_COLOR = 'rgba(122,116,104,0.95)';
const NUMBER_FONT = '600 9.5px -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif';

let left = 0; // seconds of the file at the close-up's left edge
let shownFor = null; // the record `left` belongs to
let loading = false;
let quietUntil = 0; // after a failed fetch, the close-up does without for a moment (page clock, ms)
const RETRY_MS = 2000;

export const closeUpSpan = () => (det ? (CLOSEUP_BARS * BEATS_PER_BAR * 60) / det.bpm : 0);
const clamp = (from) => Math.min(Math.max(0, from), Math.max(0, det.duration - closeUpSpan()));

// A new record opens on its anchor beat, which the engine takes from the liveliest stretch.
function current() {
  if (shownFor !== det) {
    shownFor = det;
    left = clamp(det.offset - closeUpSpan() / 8);
  }
  return left;
}

// The stretch shown, [from, to] in seconds, or null without a record.
export function closeUpWindow() {
  if (!det) return null;
  const from = current();
  return { from, to: from + closeUpSpan() };
}

// Centred on `t` (seconds), as far as the file allows.
export function closeUpAt(t) {
  if (!det) return;
  current();
  left = clamp(t - closeUpSpan() / 2);
}

// While playing: the playhead crosses the close-up from where it starts to the middle, and from
// there the close-up scrolls under it; a playhead outside it (a jump) brings it there, centred.
export function followPlayhead(t) {
  if (!det) return;
  const span = closeUpSpan();
  const from = current();
  if (t < from || t > from + span / 2) left = clamp(t - span / 2);
}

// Moved by whole bars.
export function moveCloseUp(bars) {
  if (!det) return;
  left = clamp(current() + (bars * BEATS_PER_BAR * 60) / det.bpm);
}

// The file position at `x` pixels of a close-up `width` pixels wide.
export function closeUpTime(x, width) {
  const { from, to } = closeUpWindow();
  return from + (x / width) * (to - from);
}

// What the page hears of the file is seen here too.
export function notePeaks(record, first, channels, rate) {
  if (!record) return;
  record.fine ??= peakStore();
  addPeaks(record.fine, first, channels, rate);
}

// Fetches the first part of the stretch shown that has no peaks yet, then draws again.
async function loadShown(record, from, to) {
  record.fine ??= peakStore();
  const gap = unknownSpan(record.fine, from, Math.min(to, record.duration));
  if (!gap) return;
  loading = true;
  try {
    const source = await windowsOf(record);
    const first = Math.floor(gap[0] * source.sampleRate);
    const count = Math.ceil(Math.min(gap[1] - gap[0], FETCH_S) * source.sampleRate);
    const channels = await source.read(first, count);
    if (!channels[0]?.length) {
      // Nothing there after all (a file shorter than announced): counted as silence.
      addPeaks(record.fine, first, [new Float32Array(count)], source.sampleRate);
    } else {
      addPeaks(record.fine, first, channels, source.sampleRate);
    }
  } catch (fault) {
    console.warn('audio:', fault);
    quietUntil = performance.now() + RETRY_MS;
    return;
  } finally {
    loading = false;
  }
  if (record === det) drawCloseUp(undefined, true);
}

// What the close-up shows, for assistive technology: it is moved like a slider, by bars.
function describe(beats, record) {
  const numbers = beats.filter((beat) => beat.bar).map((beat) => beat.number);
  if (!numbers.length) return;
  const canvas = $('t-zoom');
  const total = String(barCount(record));
  const text = `bars ${numbers[0]} to ${numbers.at(-1)} of ${total}`;
  if (canvas.getAttribute('aria-valuetext') === text) return;
  canvas.setAttribute('aria-valuemax', total);
  canvas.setAttribute('aria-valuenow', String(Math.max(1, numbers[0])));
  canvas.setAttribute('aria-valuetext', text);
}

// `playhead` in seconds of the file, or undefined. `mayFetch`: the close-up may fetch the audio it
// lacks now (the preview, when playing, fetches its own first).
export function drawCloseUp(playhead, mayFetch = true) {
  const drawing = canvasForDrawing($('t-zoom'));
  if (!det || !drawing) return;
  const { ctx, w, h } = drawing;
  const { from, to } = closeUpWindow();
  const record = det;
  record.fine ??= peakStore();

  ctx.fillStyle = WAVE_COLOR;
  const peaks = columnPeaks(record.fine, from, to, w);
  for (let px = 0; px < w; px++) {
    if (Number.isNaN(peaks[px])) continue; // not fetched yet: left blank rather than drawn as silence
    const a = Math.max(MIN_HALF_HEIGHT_PX, peaks[px] * (h / 2 - 2));
    ctx.fillRect(px, h / 2 - a, 1, 2 * a);
  }

  ctx.font = NUMBER_FONT;
  ctx.textBaseline = 'top';
  const beats = beatsBetween(record, from, to, w);
  describe(beats, record);
  for (const { x, bar, number } of beats) {
    if (bar) {
      ctx.fillStyle = BAR_COLOR;
      ctx.fillRect(x - BAR_WIDTH_PX / 2, 0, BAR_WIDTH_PX, h);
      ctx.fillStyle = NUMBER_COLOR;
      ctx.fillText(String(number), x + 3, 2);
    } else {
      ctx.fillStyle = BEAT_COLOR;
      ctx.fillRect(x - BEAT_WIDTH_PX / 2, h * BEAT_TOP, BEAT_WIDTH_PX, h * BEAT_SPAN);
    }
  }

  if (playhead !== undefined) {
    ctx.fillStyle = PLAYHEAD_COLOR;
    ctx.fillRect(((playhead - from) / (to - from)) * w - PLAYHEAD_WIDTH_PX / 2, 0, PLAYHEAD_WIDTH_PX, h);
  }
  if (mayFetch && !loading && performance.now() >= quietUntil) loadShown(record, from, to);
}
