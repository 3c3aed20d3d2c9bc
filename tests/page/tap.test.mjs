import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addTap } from '../../app/js/tools/tap-math.js';

// Feeds tap times (ms) through one series; returns every step's result.
function tapAt(times, taps = []) {
  return times.map((t) => {
    const r = addTap(taps, t);
    taps = r.taps;
    return r;
  });
}
const lastBpm = (times) => tapAt(times).at(-1).bpm;

test('the tempo from a series of taps', () => {
  const spaced = (n, gap, from = 0) => Array.from({ length: n }, (_, i) => from + i * gap);
  const cases = [
    ['one tap gives no tempo', [1000], null],
    ['a second tap 500 ms later', [1000, 1500], 120],
    ['2500 ms apart still one series: the slowest tap tempo', [0, 2500], 24],
    ['150 ms apart', spaced(4, 150), 400],
    ['closer than 150 ms is clamped', spaced(4, 100), 400],
    ['halves round up (60000 / 480 = 125, 60000 / 479 = 125.26)', [0, 479], 125],
    ['eight taps at 600 ms then nine at 500 ms: only the last eight intervals', [...spaced(8, 600), ...spaced(9, 500, 7 * 600 + 500)], 120],
    ['uneven taps average their intervals', [0, 400, 1000], 120],
  ];
  for (const [what, times, want] of cases) assert.equal(lastBpm(times), want, what);
});

test('a pause of more than 2500 ms starts a new series', () => {
  const [, second] = tapAt([0, 2501]);
  assert.deepEqual(second, { taps: [2501], started: true, bpm: null });
  const steps = tapAt([0, 500, 3000, 3500]); // exactly 2500 ms: the same series
  assert.deepEqual(steps.map((s) => s.started), [true, false, false, false]);
  const restarted = tapAt([0, 500, 3001, 3501]);
  assert.deepEqual(restarted.map((s) => s.started), [true, false, true, false]);
  assert.deepEqual(restarted.map((s) => s.bpm), [null, 120, null, 120]);
});

test('the series never keeps more than the nine taps it uses', () => {
  const steps = tapAt(Array.from({ length: 30 }, (_, i) => i * 500));
  assert.equal(steps.at(-1).taps.length, 9);
});
