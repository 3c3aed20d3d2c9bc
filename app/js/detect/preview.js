// Listening to the analysed file with a moving playhead, to judge the grid by ear.
import { $ } from '../dom.js';
import { audio } from '../audio.js';
import { stat } from '../stats.js';
import { det } from './record.js';
import { drawWave } from './wave.js';

export const PREVIEW_GAIN = 0.9;
// Every start and stop fades over this long (seconds): too short to hear as a fade, but no
// cut in the middle of a wave cycle remains to click.
export const PREVIEW_FADE = 0.012;
// Playback begins this long after the click (seconds), so the fade-in is scheduled from the
// segment's very first sample.
const START_LEAD_S = 0.1;
// The source stops this long after its fade-out has reached zero (seconds).
const STOP_AFTER_FADE_S = 0.005;

let pv = null; // the playing preview: { src, gain, t0, from, raf }, or null when silent

export const previewPlaying = () => pv !== null;

export function startPreview(from) {
  stopPreview();
  if (!det) return;
  stat('preview-detected-bpm');
  let state;
  try {
    const ctx = audio();
    const src = ctx.createBufferSource();
    src.buffer = det.buffer;
    const gain = ctx.createGain();
    src.connect(gain);
    gain.connect(ctx.destination);
    const t0 = ctx.currentTime + START_LEAD_S;
    gain.gain.setValueAtTime(0, t0);
    gain.gain.linearRampToValueAtTime(PREVIEW_GAIN, t0 + PREVIEW_FADE);
    src.start(t0, from);
    state = { src, gain, t0, from, raf: 0 };
  } catch (fault) {
    console.warn('audio:', fault);
    return;
  }
  pv = state;
  state.src.onended = () => {
    if (pv === state) stopPreview();
  };
  $('t-play').textContent = '■ Stop';
  // The playhead follows the audio clock: a late frame delays the drawing, never the sound.
  const frame = () => {
    if (pv !== state) return;
    drawWave(Math.min(det.duration, from + (audio().currentTime - state.t0)));
    state.raf = requestAnimationFrame(frame);
  };
  state.raf = requestAnimationFrame(frame);
}

export function stopPreview() {
  if (!pv) return;
  const { src, gain, raf } = pv;
  cancelAnimationFrame(raf);
  try {
    const now = audio().currentTime;
    gain.gain.cancelScheduledValues(now);
    gain.gain.setValueAtTime(gain.gain.value, now);
    gain.gain.linearRampToValueAtTime(0, now + PREVIEW_FADE);
    src.stop(now + PREVIEW_FADE + STOP_AFTER_FADE_S);
  } catch {
    // The view goes back to silent whatever the audio system says.
  }
  pv = null;
  $('t-play').textContent = '▶ Preview';
  if (det) drawWave();
}
