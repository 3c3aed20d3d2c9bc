// Listening to the analysed file with a moving playhead, to judge the grid by ear. The file plays
// as windows of frames scheduled back to back on the audio clock, all through one fading gain:
// from the page's decoded buffer, or from the desktop program, which decodes each window from the
// file on the disk (its web view's media player cannot play the program's own addresses, and a
// long recording is never held decoded). One way of playing for both, so both behave alike.
import { $ } from '../dom.js';
import { audio, guarded, holdAudio } from '../audio.js';
import { stat } from '../stats.js';
import { det } from './record.js';
import { drawWave } from './wave.js';
import { windowsOf } from './windows.js';
import { releaseLent } from './host-files.js';
import { notePeaks, drawCloseUp, followPlayhead } from './closeup.js';

export const PREVIEW_GAIN = 0.9;
// Every start and stop fades over this long (seconds): too short to hear as a fade, but no
// cut in the middle of a wave cycle remains to click.
export const PREVIEW_FADE = 0.012;
// Playback begins this long after the click (seconds), so the fade-in is scheduled from the
// segment's very first sample; a first window that comes later than that plays this soon after
// it comes.
const START_LEAD_S = 0.1;
const LATE_LEAD_S = 0.03;
// The source stops this long after its fade-out has reached zero (seconds).
const STOP_AFTER_FADE_S = 0.005;
// The first window is short, so that it comes quickly; the next ones are fetched while the ones
// before play, so that this much (seconds) always lies scheduled ahead of the clock.
export const FIRST_WINDOW_S = 0.5;
export const WINDOW_S = 2;
export const AHEAD_S = 2.5;
// How often (ms) the schedule is looked at and topped up.
const TOP_UP_MS = 250;

let pv = null; // the playing preview (see startPreview), or null when silent

export const previewPlaying = () => pv !== null;

// Where the file is at audio time `t`: on the window that plays then. Before the first window has
// begun, the playhead stands at (or, during the lead, slightly before) where playback starts.
function positionAt(state, t) {
  const { segments } = state;
  if (!segments.length) return state.from;
  let seg = segments[0];
  for (const s of segments) if (s.at <= t) seg = s;
  return seg.from + (t - seg.at);
}

// Schedules one window that has come: right after the one before, or, when it came too late for
// that (a stalled machine), as soon as it can; the playhead follows the windows as they play.
function schedule(state, ctx, channels, first, source) {
  const frames = channels[0].length;
  const buffer = ctx.createBuffer(channels.length, frames, source.sampleRate);
  channels.forEach((data, c) => buffer.copyToChannel(data, c));
  const src = ctx.createBufferSource();
  src.buffer = buffer;
  src.connect(state.gain);
  let at = state.end;
  if (at === null) {
    at = Math.max(state.clicked + START_LEAD_S, ctx.currentTime + LATE_LEAD_S);
    state.gain.gain.setValueAtTime(0, at);
    state.gain.gain.linearRampToValueAtTime(PREVIEW_GAIN, at + PREVIEW_FADE);
  } else if (at < ctx.currentTime) {
    at = ctx.currentTime + LATE_LEAD_S;
  }
  src.start(at);
  state.segments.push({ at, from: first / source.sampleRate });
  state.sources.push({ src, end: at + frames / source.sampleRate });
  state.end = at + frames / source.sampleRate;
}

// The next window, when less than AHEAD_S lies scheduled ahead: { first, count, channels }, or
// null when none is due yet.
async function nextWindow(state, ctx) {
  const source = await state.source;
  if (pv !== state) return null;
  // Played windows are let go of, and the playhead's map keeps only what it still needs.
  const now = ctx.currentTime;
  state.sources = state.sources.filter((s) => s.end > now);
  const playing = state.segments.findLastIndex((seg) => seg.at <= now);
  if (playing > 0) state.segments.splice(0, playing);
  if (state.end !== null && state.end - now >= AHEAD_S) return null;
  const first = state.next;
  const count = Math.round((state.end === null ? FIRST_WINDOW_S : WINDOW_S) * source.sampleRate);
  return { source, first, count, channels: await source.read(first, count) };
}

// Keeps AHEAD_S scheduled, fetching one window at a time; at the end of the file, the preview
// stops once its last window has played.
async function topUp(state) {
  if (pv !== state || state.fetching || state.done) return;
  state.fetching = true;
  const ctx = audio();
  let got;
  try {
    got = await nextWindow(state, ctx);
  } catch (fault) {
    if (pv === state) {
      console.warn('audio:', fault);
      stopPreview();
    }
    return;
  } finally {
    state.fetching = false;
  }
  if (!got || pv !== state) return;
  const { source, first, count, channels } = got;
  notePeaks(det, first, channels, source.sampleRate);
  const frames = channels[0]?.length ?? 0;
  state.next = first + frames;
  if (frames > 0) schedule(state, ctx, channels, first, source);
  if (frames < count || state.next >= source.frames) {
    state.done = true;
    const last = state.sources.at(-1);
    if (!last) stopPreview();
    else last.src.onended = () => { if (pv === state) stopPreview(); };
    return;
  }
  topUp(state);
}

// Where the playing preview is in the file (seconds), or null when silent.
export function previewPosition() {
  return pv ? positionAt(pv, audio().currentTime) : null;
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
    state = {
      gain, from, raf: 0, timer: 0,
      clicked: ctx.currentTime, // the audio clock when asked to play
      source: windowsOf(det), // { sampleRate, channels, frames, read } once at hand
      next: 0, // the first frame not yet fetched
      end: null, // the audio time where what is scheduled ends; null before the first window
      segments: [], // { at, from }: the audio time each window begins, and its file position
      sources: [], // { src, end }: the windows scheduled and not yet played out
      fetching: false,
      done: false,
      release: holdAudio(),
    };
  } catch (fault) {
    console.warn('audio:', fault);
    return;
  }
  pv = state;
  state.source.then((source) => {
    if (pv !== state) return;
    state.next = Math.min(Math.round(from * source.sampleRate), Math.max(0, source.frames - 1));
    topUp(state);
  }, (fault) => {
    if (pv !== state) return;
    console.warn('audio:', fault);
    stopPreview();
  });
  state.timer = setInterval(() => topUp(state), TOP_UP_MS);
  $('t-play').textContent = '■ Stop';
  // The playhead follows the audio clock: a late frame delays the drawing, never the sound.
  const frame = () => {
    if (pv !== state) return;
    const at = Math.min(det.duration, positionAt(state, audio().currentTime));
    followPlayhead(at);
    drawWave(at);
    // While the preview plays, the close-up draws what the preview has fetched and fetches nothing
    // itself, so the two never compete for the host's reads.
    drawCloseUp(at, false);
    state.raf = requestAnimationFrame(frame);
  };
  state.raf = requestAnimationFrame(frame);
}

export function stopPreview() {
  if (!pv) return;
  const { gain, sources, raf, timer, release } = pv;
  cancelAnimationFrame(raf);
  clearInterval(timer);
  try {
    const now = audio().currentTime;
    gain.gain.cancelScheduledValues(now);
    gain.gain.setValueAtTime(gain.gain.value, now);
    gain.gain.linearRampToValueAtTime(0, now + PREVIEW_FADE);
    for (const { src } of sources) src.stop(now + PREVIEW_FADE + STOP_AFTER_FADE_S);
  } catch {
    // The view goes back to silent whatever the audio system says.
  }
  release();
  pv = null;
  $('t-play').textContent = '▶ Preview';
  if (det) {
    drawWave();
    drawCloseUp();
  }
}

// Once its result shows, the file is made ready for listening, so that the first click plays at
// once: the desktop program opens it, and the audio output is set up (it goes idle again by
// itself if nothing plays).
export function prepareAudio(record) {
  if (!record) return;
  if (!record.buffer) windowsOf(record).catch(() => {});
  guarded(audio);
}

// The pointer on its way to the result's controls: the audio output wakes now, not on the click.
export function wakeAudio() {
  if (det) guarded(audio);
}

// A record the page no longer shows lets go of its source, and the desktop program of its file.
export function forgetAudio(record) {
  if (!record) return;
  record.windows = null;
  releaseLent(record.token);
}
