import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startRun, LOOKAHEAD_S, WAKE_MS } from '../../app/js/scheduler.js';

// A page whose time the test moves: the audio clock (or none, when `stuck`), the page's clock,
// one interval timer and animation frames every 16 ms. `wakes` lists the gaps (ms) between the
// timer's wake-ups, repeated; a loaded machine's timer fires late and unevenly.
function fakePage({ stuck = false, wakes = [WAKE_MS], audioStart = 12.345 } = {}) {
  let ms = 0; // time since the start, in ms
  let timer = null;
  let frames = [];
  let nextWake = 0;
  let wakeIndex = 0;
  const sounds = []; // { step, t, at, silenced }
  const shown = []; // [ms, step]
  const page = {
    env: {
      audioTime: () => (stuck ? null : audioStart + ms / 1000),
      pageTime: () => 1000 + ms / 1000,
      every(_, fn) {
        timer = fn;
        nextWake = ms + wakes[0];
        return () => { timer = null; };
      },
      onFrame(fn) {
        frames.push(fn);
        return () => { frames = frames.filter((f) => f !== fn); };
      },
    },
    sounds,
    shown,
    get ms() { return ms; },
    // Moves time on by `span` ms, waking the timer on its schedule and drawing every 16 ms.
    run(span) {
      const end = ms + span;
      let nextFrame = Math.ceil((ms + 1e-9) / 16) * 16;
      while (ms < end) {
        const wakeAt = timer ? nextWake : Infinity;
        ms = Math.min(wakeAt, nextFrame, end);
        if (ms === wakeAt) {
          wakeIndex += 1;
          nextWake += wakes[wakeIndex % wakes.length];
          timer();
        }
        if (ms === nextFrame) {
          nextFrame += 16;
          const due = frames;
          frames = [];
          for (const fn of due) fn();
        }
      }
    },
  };
  return page;
}

// The four players' grids: a step of a 1/16 note at 120 BPM, the sweep, the scale and a chord
// every two beats at 120 BPM.
const PLAYERS = [
  ['metronome', 0.125, Infinity],
  ['sweep', 0.22, 16],
  ['scale', 0.3, 13],
  ['progression', 1, Infinity],
];

function play(page, periodS, count, { next = (previous, k) => k, end } = {}) {
  return startRun(page.env, {
    periodS,
    count,
    next,
    sound(step, t) {
      const sound = { step, t, at: page.ms, silenced: false };
      page.sounds.push(sound);
      return () => { sound.silenced = true; };
    },
    show(step) { page.shown.push([page.ms, step]); },
    end,
  });
}

test('every player\'s sounds fall exactly on its grid though the timer wakes late and unevenly', () => {
  // Wake-ups up to 70 ms apart against the nominal 25 ms: the look-ahead still covers them.
  const stalls = [[WAKE_MS], [31, 70, 9, 55, 40], [70]];
  for (const wakes of stalls) {
    for (const [name, periodS, count] of PLAYERS) {
      const page = fakePage({ wakes });
      play(page, periodS, count);
      page.run(6000);
      const heard = page.sounds.filter((s) => !s.silenced);
      const expected = Math.min(count, Math.floor(6 / periodS + LOOKAHEAD_S / periodS) + 1);
      assert.ok(heard.length >= Math.min(count, Math.floor(6 / periodS)), `${name}: ${heard.length} sounds`);
      assert.ok(heard.length <= expected, `${name}: ${heard.length} sounds, at most ${expected}`);
      heard.forEach((s, k) => {
        assert.equal(s.step, k, `${name}: event ${k} in order`);
        assert.ok(Math.abs(s.t - (12.345 + k * periodS)) < 1e-9, `${name} (${wakes}): event ${k} at ${s.t}`);
        // Placed ahead of its time, never after it (the first one sounds at once).
        assert.ok(s.at <= (s.t - 12.345) * 1000 + 1e-6, `${name}: event ${k} placed late`);
      });
    }
  }
});

test('the drawing follows: each step shows by the first frame at or after its time', () => {
  const page = fakePage({ wakes: [40] });
  play(page, 0.3, 4);
  page.run(2000);
  assert.deepEqual(page.shown.map(([, step]) => step), [0, 1, 2, 3]);
  for (const [ms, step] of page.shown) assert.ok(ms >= step * 300 - 1e-6 && ms <= step * 300 + 16, `step ${step} shown at ${ms} ms`);
});

test('a finite run ends one period after its last event, by itself', () => {
  let ended = null;
  const page = fakePage();
  play(page, 0.22, 16, { end: () => { ended = page.ms; } });
  page.run(5000);
  assert.equal(page.sounds.length, 16);
  // 16 × 220 ms = 3520 ms; the timer or a frame notices within one of its periods.
  assert.ok(ended >= 3520 && ended < 3520 + 16, `ended at ${ended} ms`);
});

test('a stall longer than the look-ahead skips what it missed and stays on the grid', () => {
  const page = fakePage({ wakes: [25, 25, 25, 25, 500, 25, 25, 25, 25, 25, 25] });
  play(page, 0.125, Infinity, { next: (previous) => (previous === null ? 0 : (previous + 1) % 8) });
  page.run(1500);
  const starts = page.sounds.map((s) => Math.round((s.t - 12.345) * 1e6) / 1e3);
  assert.ok(starts.every((t) => Number.isInteger(t / 125)), `all on the grid: ${starts}`);
  assert.ok(page.sounds.every((s) => s.at <= (s.t - 12.345) * 1000 + 1e-6), 'no sound placed after its time');
  const missing = [...Array(12).keys()].map((k) => k * 125).filter((t) => !starts.includes(t));
  assert.ok(missing.length >= 2, `the stall's events are skipped: ${missing}`);
  // The steps carry on as though the skipped events had played.
  page.sounds.forEach((s) => assert.equal(s.step, Math.round((s.t - 12.345) / 0.125) % 8));
});

test('stop silences the events queued ahead and ends everything; nothing sounds afterwards', () => {
  let ended = false;
  const page = fakePage();
  const run = play(page, 0.125, Infinity, { end: () => { ended = true; } });
  page.run(480);
  const queued = page.sounds.filter((s) => s.t - 12.345 > 0.48);
  assert.ok(queued.length >= 1, 'something was queued ahead');
  run.stop();
  assert.ok(queued.every((s) => s.silenced));
  const count = page.sounds.length;
  const shown = page.shown.length;
  page.run(2000);
  assert.deepEqual([page.sounds.length, page.shown.length, ended], [count, shown, false]);
});

test('a reschedule works the queued steps out again from the step now sounding', () => {
  let length = 4;
  const page = fakePage();
  const run = play(page, 1, Infinity, { next: (previous) => (previous === null ? 0 : (previous + 1) % length) });
  page.run(3950); // step 3 sounds; step 0 of the next round is queued for 4 s
  const queued = page.sounds.at(-1);
  assert.deepEqual([queued.step, Math.round((queued.t - 12.345) * 1e9) / 1e9], [0, 4]);
  length = 3;
  run.reschedule();
  assert.equal(queued.silenced, true);
  const again = page.sounds.at(-1);
  assert.deepEqual([again.step, Math.round((again.t - 12.345) * 1e9) / 1e9], [1, 4], '(3 + 1) mod 3, still at 4 s');
});

test('a run that finds nothing to play ends at once', () => {
  let ended = false;
  const page = fakePage();
  let chords = 2;
  play(page, 1, Infinity, { next: (previous) => (chords ? (previous === null ? 0 : (previous + 1) % chords) : null), end: () => { ended = true; } });
  page.run(1500);
  chords = 0;
  page.run(1000);
  assert.equal(ended, true);
  assert.equal(page.sounds.filter((s) => !s.silenced).length, 2);
});

test('where the audio clock stands still, events follow the page\'s clock and sound when due', () => {
  const page = fakePage({ stuck: true, wakes: [25] });
  play(page, 0.125, Infinity, { next: (previous) => (previous === null ? 0 : previous + 1) });
  page.run(510);
  assert.deepEqual(page.sounds.map((s) => [s.step, s.t === undefined, s.at]), [
    [0, true, 0], [1, true, 125], [2, true, 250], [3, true, 375], [4, true, 500],
  ]);
  assert.deepEqual(page.shown.map(([, step]) => step), [0, 1, 2, 3, 4]);
  // A long stall there skips to the latest event due, as on the audio clock.
  const stalled = fakePage({ stuck: true, wakes: [25, 25, 400, ...Array(20).fill(25)] });
  play(stalled, 0.125, Infinity, { next: (previous) => (previous === null ? 0 : previous + 1) });
  stalled.run(700);
  assert.deepEqual(stalled.sounds.map((s) => s.step), [0, 3, 4, 5]);
});
