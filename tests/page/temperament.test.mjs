import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tetRows, tetTiles, stepDivisions, TET_PRESETS } from '../../app/js/tools/tet-math.js';

const M = '\u2212';
// Pick the shown columns of one row.
const view = (r) => [r.label, r.freq, r.ratioShown, r.cents, `${r.note} ${r.dev}`, r.devColor.slice(6, -1)];

test('the default 12-TET from 440 Hz: tiles, thirteen rows, every note on the grid', () => {
  assert.deepEqual(tetTiles(12), { scale: ['12-TET', '12'], step: ['100.0 ¢', '100.0'], ratio: ['×1.05946', '1.05946'] });
  const rows = tetRows(12, 440, 440);
  assert.equal(rows.length, 13);
  assert.deepEqual(view(rows[1]), ['1', '466.16', '×1.0595', '100.0', 'A#4 +0¢', 'fern']);
  assert.equal(rows[1].ratioCopy, '1.05946');
  assert.deepEqual(view(rows[12]), ['octave', '880.00', '×2.0000', '1200.0', 'A5 +0¢', 'fern']);
  assert.ok(rows.every((r) => r.dev === '+0¢'));
});

test('19-TET and 31-TET rows from 440 Hz', () => {
  const rows19 = tetRows(19, 440, 440);
  const cases19 = [
    [1, ['1', '456.35', '×1.0372', '63.2', `A#4 ${M}37¢`, 'lacquer']],
    [2, ['2', '473.30', '×1.0757', '126.3', 'A#4 +26¢', 'lacquer']],
    [3, ['3', '490.89', '×1.1157', '189.5', `B4 ${M}11¢`, 'saffron']],
    [8, ['8', '589.12', '×1.3389', '505.3', 'D5 +5¢', 'saffron']],
  ];
  for (const [k, want] of cases19) assert.deepEqual(view(rows19[k]), want, `19-TET step ${k}`);
  assert.ok(Math.abs(rows19[8].devCents - 5.26) < 0.01); // amber because 5.26 is not below 5

  const rows31 = tetRows(31, 440, 440);
  assert.deepEqual(view(rows31[5]), ['5', '492.05', '×1.1183', '193.5', `B4 ${M}6¢`, 'saffron']);
  assert.deepEqual(view(rows31[13]), ['13', '588.42', '×1.3373', '503.2', 'D5 +3¢', 'fern']);
});

test('the limits: 1-TET has two rows, 53-TET fifty-four, and the buttons stop there', () => {
  assert.deepEqual(tetTiles(1), { scale: ['1-TET', '1'], step: ['1200.0 ¢', '1200.0'], ratio: ['×2.00000', '2.00000'] });
  assert.deepEqual(tetRows(1, 440, 440).map((r) => r.label), ['0', 'octave']);
  assert.deepEqual(tetTiles(53), { scale: ['53-TET', '53'], step: ['22.6 ¢', '22.6'], ratio: ['×1.01316', '1.01316'] });
  assert.equal(tetRows(53, 440, 440).length, 54);
  const cases = [[1, 'n-', 1], [1, 'n+', 2], [53, 'n+', 53], [53, 'n-', 52], [12, 'n+', 13]];
  for (const [n, dir, want] of cases) assert.equal(stepDivisions(n, dir), want, `${dir} at ${n}`);
});

test('a reference off the A4 grid shifts every step by the same drift', () => {
  const rows = tetRows(12, 432, 440);
  const names = ['A4', 'A#4', 'B4', 'C5', 'C#5', 'D5', 'D#5', 'E5', 'F5', 'F#5', 'G5', 'G#5', 'A5'];
  assert.deepEqual(rows.map((r) => r.note), names);
  for (const r of rows) {
    assert.equal(r.dev, `${M}32¢`);
    assert.equal(r.devColor, 'var(--lacquer)');
  }
});

test('each row keeps its unrounded frequency for auditioning', () => {
  const row = tetRows(19, 440, 440)[1];
  assert.equal(row.hz, 440 * 2 ** (1 / 19));
});

test('the presets offer the eight divisions in menu order with em dashes', () => {
  assert.deepEqual(TET_PRESETS.map(([n]) => n), [12, 24, 19, 31, 10, 9, 7, 5]);
  assert.ok(TET_PRESETS.every(([n, label]) => label.startsWith(`${n} \u2014 `)));
});
