import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pitchTiles, pitchMatrix } from '../../app/js/tools/pitch-math.js';

const cell = (m, name, oct) => m.find((r) => r.name === name).cells[oct];

test('the Pitch figures at 400, 432, 440 and 480 Hz', () => {
  const cases = [
    // a4, tiles [A4, C4, A3], and cells [name, octave, text]
    [400, ['400.0', '237.8', '200.0'], [['A', 4, '400.0'], ['C', 0, '14.9']]],
    [432, ['432.0', '256.9', '216.0'], [['A', 4, '432.0'], ['A', 1, '54.0']]],
    [440, ['440.0', '261.6', '220.0'], [['C', 0, '16.4'], ['A', 0, '27.5'], ['C', 8, '4186.0'], ['B', 8, '7902.1']]],
    [480, ['480.0', '285.4', '240.0'], [['B', 8, '8620.5'], ['A', 4, '480.0']]],
    [442.5, ['442.5', '263.1', '221.3'], [['A', 3, '221.3']]], // 221.25 with the half rounded up
  ];
  for (const [a4, [ta4, tc4, ta3], cells] of cases) {
    assert.deepEqual(pitchTiles(a4), { a4: ta4, c4: tc4, a3: ta3 }, `tiles at ${a4}`);
    const m = pitchMatrix(a4);
    for (const [name, oct, want] of cells) assert.equal(cell(m, name, oct), want, `${name}${oct} at ${a4}`);
  }
});

test('the octave-4 column at 440 Hz, twelve rows with the sharps marked', () => {
  const m = pitchMatrix(440);
  assert.deepEqual(m.map((r) => r.cells[4]),
    ['261.6', '277.2', '293.7', '311.1', '329.6', '349.2', '370.0', '392.0', '415.3', '440.0', '466.2', '493.9']);
  assert.deepEqual(m.filter((r) => r.sharp).map((r) => r.name), ['C#', 'D#', 'F#', 'G#', 'A#']);
  assert.ok(m.every((r) => r.cells.length === 9));
});
