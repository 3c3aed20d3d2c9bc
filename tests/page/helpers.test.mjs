import { test } from 'node:test';
import assert from 'node:assert/strict';
import { f1, f2, compact } from '../../app/js/format.js';
import { NAMES, clampBpm, barMs, noteHz } from '../../app/js/music.js';
import { summaryText } from '../../app/js/summary.js';

test('f1 and f2 round from the exact binary value, exact ties away from zero', () => {
  const cases = [
    [f2, 0.125, '0.13'], [f1, 0.25, '0.3'], [f1, 0.35, '0.3'], [f1, 0.05, '0.1'],
    [f2, 1.005, '1.00'], [f1, 120, '120.0'], [f2, 500, '500.00'], [f1, -0.25, '-0.3'],
  ];
  for (const [fn, v, want] of cases) assert.equal(fn(v), want, `${fn.name}(${v})`);
});

test('compact shows whole numbers bare and anything else with one decimal', () => {
  const cases = [[120, '120'], [127.5, '127.5'], [120.0004, '120'], [99.9996, '100'], [120.04, '120.0'], [470.588, '470.6']];
  for (const [v, want] of cases) assert.equal(compact(v), want, `compact(${v})`);
});

test('clampBpm, barMs and noteHz', () => {
  assert.equal(clampBpm(19), 20);
  assert.equal(clampBpm(401), 400);
  assert.equal(clampBpm(127.5), 127.5);
  assert.equal(barMs(120), 2000);
  assert.equal(barMs(500), 600); // out of range values are clamped, never divide wildly
  assert.equal(noteHz(9, 4, 440), 440);
  assert.ok(Math.abs(noteHz(0, 4, 440) - 261.6255653) < 1e-6);
  assert.equal(noteHz(9, 4, 432), 432);
  assert.equal(noteHz(9, 5, 432), 864);
  assert.equal(NAMES.length, 12);
  assert.equal(NAMES[1], 'C#');
});

test('the summary reads the tempo and concert pitch', () => {
  assert.equal(summaryText({ a4: 440, bpm: 120 }), 'A4 = 440 Hz\n120 BPM = 500 ms');
  assert.equal(summaryText({ a4: 432.5, bpm: 127.5 }), 'A4 = 432.5 Hz\n127.5 BPM = 470.6 ms');
});
