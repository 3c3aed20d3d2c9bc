// Listening to the analysed file with a moving playhead, to judge the grid by ear. A file the page
// decoded itself plays from its decoded buffer; a file the desktop program analysed streams from
// the file through a media element, so a long recording is never held decoded.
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

let pv = null; // the playing preview: { src, gain, t0, from, raf, media? }, or null when silent

export const previewPlaying = () => pv !== null;

// A streamed record's media element, made after its result shows. Only the header is fetched
// ahead; the rest streams while it plays.
export function prepareAudio(record) {
  if (!record || !record.stream || record.media) return;
  const media = new Audio();
  media.preload = 'metadata';
  media.src = record.stream;
  record.media = media;
}

// A record the page no longer shows: its media element lets go of the file, and the desktop
// program closes it.
export function forgetAudio(record) {
  if (!record || !record.media) return;
  record.media.removeAttribute('src');
  record.media.load();
  record.media = null;
}

// The streamed file through the same fading gain as a buffer. The element is wired into the
// audio graph once for its life, and each start is a play of its own: a stop that comes due after
// the next start (a click elsewhere on the waveform) leaves that play alone.
function streamSource(ctx, gain, from) {
  const record = det;
  prepareAudio(record);
  const { media } = record;
  if (!record.mediaNode) record.mediaNode = ctx.createMediaElementSource(media);
  const node = record.mediaNode;
  // The element may start sooner than the buffer's lead: silent until the fade-in.
  gain.gain.setValueAtTime(0, ctx.currentTime);
  node.connect(gain);
  const play = (record.plays = (record.plays || 0) + 1);
  media.currentTime = from;
  const started = media.play();
  if (started && started.catch) started.catch((fault) => console.warn('audio:', fault));
  return {
    stop(when) {
      setTimeout(() => {
        try { node.disconnect(gain); } catch { /* already apart */ }
        if (record.plays === play) media.pause();
      }, Math.max(0, when - ctx.currentTime) * 1000);
    },
    set onended(handler) { media.onended = handler; },
    // Where the sound is, from the element itself: its start-up delay is its own.
    position: () => media.currentTime,
  };
}

function bufferSource(ctx, gain, from, t0) {
  const src = ctx.createBufferSource();
  src.buffer = det.buffer;
  src.connect(gain);
  src.start(t0, from);
  return {
    stop(when) { src.stop(when); },
    set onended(handler) { src.onended = handler; },
    position: () => from + (ctx.currentTime - t0),
  };
}

export function startPreview(from) {
  stopPreview();
  if (!det) return;
  stat('preview-detected-bpm');
  let state;
  try {
    const ctx = audio();
    const gain = ctx.createGain();
    gain.connect(ctx.destination);
    const t0 = ctx.currentTime + START_LEAD_S;
    gain.gain.setValueAtTime(0, t0);
    gain.gain.linearRampToValueAtTime(PREVIEW_GAIN, t0 + PREVIEW_FADE);
    const src = det.buffer ? bufferSource(ctx, gain, from, t0) : streamSource(ctx, gain, from);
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
    drawWave(Math.min(det.duration, state.src.position()));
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
