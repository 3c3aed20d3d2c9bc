import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tempoHz, tempoRows, tempoTiles, TEMPO_DIVISIONS } from '../../app/js/tools/tempo-math.js';

const row = (bpm, note) => tempoRows(bpm).find((r) => r.note === note);

test('tempoHz keeps four, three or two decimals by the size of the rate', () => {
  const cases = [[64000, '0.0156'], [10000, '0.100'], [12000, '0.0833'], [2000, '0.500'], [1000, '1.00'], [4.6875, '213.33']];
  for (const [ms, want] of cases) assert.equal(tempoHz(ms), want, `tempoHz(${ms})`);
});

test('the matrix rows at 20, 120 and 400 BPM', () => {
  const cases = [
    // bpm, note, [straight, dotted, triplet, hz]
    [120, '1/4', ['500.00', '750.00', '333.33', '2.00']],
    [120, '1/1', ['2000.00', '3000.00', '1333.33', '0.500']],
    [120, '32/1', ['64000.00', '96000.00', '42666.67', '0.0156']],
    [120, '1/128', ['15.63', '23.44', '10.42', '64.00']],
    [20, '1/2', ['6000.00', '9000.00', '4000.00', '0.167']],
    [20, '1/1', ['12000.00', '18000.00', '8000.00', '0.0833']],
    [400, '1/1', ['600.00', '900.00', '400.00', '1.67']],
    [400, '1/128', ['4.69', '7.03', '3.13', '213.33']],
  ];
  for (const [bpm, note, want] of cases) {
    const r = row(bpm, note);
    assert.deepEqual([r.straight, r.dotted, r.triplet, r.hz], want, `${note} at ${bpm}`);
  }
});

test('thirteen rows from 32/1 to 1/128, striped on odd rows, whole and quarter notes marked', () => {
  const rows = tempoRows(120);
  assert.equal(rows.length, 13);
  assert.deepEqual(rows.map((r) => r.note), TEMPO_DIVISIONS.map(([a, b]) => `${a}/${b}`));
  assert.equal(rows[0].note, '32/1');
  assert.equal(rows[12].note, '1/128');
  rows.forEach((r, i) => assert.equal(r.classes.includes('stripe'), i % 2 === 1, r.note));
  assert.deepEqual(rows[5].classes, ['stripe', 'whole-note']);
  const markers = rows.map((r) => r.marker);
  assert.equal(markers[5], 'var(--teal)');
  assert.equal(markers[7], 'var(--saffron)');
  assert.deepEqual(new Set(markers.filter((_, i) => i !== 5 && i !== 7)), new Set(['rgba(0,0,0,0.2)']));
});

test('the tiles show units and copy the bare number', () => {
  assert.deepEqual(tempoTiles(120), [
    { text: '500.00 ms', cv: '500.00' },
    { text: '375.00 ms', cv: '375.00' },
    { text: '8.00', cv: '8.00' },
  ]);
  assert.deepEqual(tempoTiles(127.5).map((t) => t.cv), ['470.59', '352.94', '8.50']);
});
