// One scheduler for every player: sounds are placed ahead of time on the audio clock, so they land
// exactly on their grid however late the page's timer fires; the timer only tops the schedule up,
// and the drawing follows on animation frames from the times the sounds were given. DOM-free: the
// clocks, the timer and the frames come in as `env`, so node tests drive it with fake ones.
//
// A run is a grid of events, event k at t0 + k · periodS (seconds). The player says which step
// each event plays (`next`), how a step sounds (`sound`) and how the step now sounding is shown
// (`show`). Steps are worked out when an event is scheduled, from the step before, so a player
// keeps no position of its own and a reschedule simply works them out again.
//
// Where the audio clock stands still (a context that cannot start, as in a web view with no
// output device) events follow the page's clock instead and sound when they fall due.
// After a stall of the timer longer than the look-ahead, events already past are skipped rather
// than sounded late in a burst: the grid itself never shifts.

import { holdAudio } from './audio.js';

// How far ahead of the audio clock events are placed. Generous, so that a loaded machine's timer
// stalls rarely outlast it: changes are heard at once all the same, since they place the queued
// events again, and stopping takes the queued events off the output.
export const LOOKAHEAD_S = 0.2;
export const WAKE_MS = 25; // how often the schedule is topped up; well under the look-ahead
// Grid times are sums of products of decimal periods: 13 × 0.3 s lies a hair past 3.9 s. Times
// this close count as equal, so an event due now is never taken for one still ahead or past.
const SAME_S = 1e-6;

// env: {
//   audioTime()   seconds on the audio clock, or null while it stands still
//   pageTime()    seconds on the page's monotonic clock
//   every(ms, fn) starts a repeating timer; returns its cancel function
//   onFrame(fn)   calls fn before the next paint; returns its cancel function
// }
// run: {
//   periodS             seconds from one event to the next, fixed for the run
//   count               events in the run (default Infinity: a loop)
//   next(previous, k)   the step event k plays, given the step before it (null for the first);
//                       null ends the run there
//   sound(step, t)      sounds a step at t (seconds on the audio clock; undefined: now); returns
//                       a function taking the sound off the output if it has not begun, or null
//   show(step)          the drawing of the step now sounding
//   end()               the run has played out: one period after its last event (never after stop)
// }
// Returns { stop(), reschedule() }.
export function startRun(env, run) {
  const { periodS, count = Infinity } = run;
  let onAudio = env.audioTime() !== null;
  const now = () => (onAudio ? env.audioTime() : env.pageTime());
  let t0 = now();
  let k = 0; // the next event not yet scheduled
  let previous = null; // the step of event k - 1
  let queued = []; // scheduled, not yet begun: { k, t, step, before, silence }
  let finished = false;
  let cancelTimer = null;
  let cancelFrame = null;
  const timeOf = (i) => t0 + i * periodS;

  function finish() {
    stop();
    run.end?.();
  }

  // Works out event k's step; sounds it at `t` unless `t` is null (a skipped event).
  function advance(t) {
    const step = run.next(previous, k);
    if (step === null) {
      finish();
      return null;
    }
    const event = { k, t: timeOf(k), step, before: previous, silence: null };
    if (t !== null) event.silence = run.sound(step, t);
    previous = step;
    k += 1;
    return event;
  }

  // Moves the drawing to the latest event that has begun, and ends a run that has played out.
  function catchUp() {
    const t = now();
    if (finished || t === null) return; // null: the audio clock has just stopped; the timer sees to it
    let sounding = null;
    while (queued.length && queued[0].t <= t + SAME_S) sounding = queued.shift();
    if (sounding) run.show(sounding.step);
    if (k >= count && !queued.length && t + SAME_S >= timeOf(count)) finish();
  }

  // Takes the events not yet begun off the output and winds the run back to the first of them.
  function unqueue() {
    for (const event of queued) event.silence?.();
    const [first] = queued;
    queued = [];
    if (first) {
      k = first.k;
      previous = first.before;
    }
  }

  function pump() {
    if (finished) return;
    if ((env.audioTime() !== null) !== onAudio) {
      // The audio clock started or stopped: carry on from the next event, due now on the new clock.
      unqueue();
      onAudio = !onAudio;
      t0 = now() - k * periodS;
    }
    const t = now();
    if (onAudio) {
      while (!finished && k < count && timeOf(k) < t - SAME_S) advance(null);
      while (!finished && k < count && timeOf(k) < t + LOOKAHEAD_S) {
        const event = advance(timeOf(k));
        if (event) queued.push(event);
      }
      catchUp();
      return;
    }
    // The page's clock has no look-ahead: of the events due, the latest sounds now.
    if (k >= count || timeOf(k) > t + SAME_S) {
      catchUp();
      return;
    }
    while (!finished && k < count - 1 && timeOf(k + 1) <= t + SAME_S) advance(null);
    const event = finished ? null : advance(undefined);
    if (event) run.show(event.step);
    catchUp();
  }

  function frame() {
    cancelFrame = null;
    catchUp();
    if (!finished) cancelFrame = env.onFrame(frame);
  }

  function stop() {
    if (finished) return;
    finished = true;
    cancelTimer?.();
    cancelFrame?.();
    for (const event of queued) event.silence?.();
    queued = [];
  }

  // A change of pattern, key or pitch is heard from the next event on.
  function reschedule() {
    if (finished) return;
    catchUp();
    unqueue();
    pump();
  }

  // The first event sounds at once, before this returns.
  const first = advance(onAudio ? t0 : undefined);
  if (first) {
    run.show(first.step);
    cancelTimer = env.every(WAKE_MS, pump);
    cancelFrame = env.onFrame(frame);
    pump();
  }
  return { stop, reschedule };
}

// The page's own clocks, timer and frames, with the audio clock of `ctx`. While its timer runs,
// a player keeps the audio context awake, however long the silences between its sounds.
export function pageEnv(ctx) {
  return {
    audioTime: () => (ctx.state === 'running' ? ctx.currentTime : null),
    pageTime: () => performance.now() / 1000,
    every(ms, fn) {
      const release = holdAudio();
      const id = setInterval(fn, ms);
      return () => {
        clearInterval(id);
        release();
      };
    },
    onFrame(fn) {
      const id = requestAnimationFrame(fn);
      return () => cancelAnimationFrame(id);
    },
  };
}
