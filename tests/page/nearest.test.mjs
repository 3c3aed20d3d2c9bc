import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nearest12, centsLabel, centsPlain, centsColor, midiName } from '../../app/js/tools/nearest-note.js';

test('nearest12 names the nearest note on the concert-pitch grid and the drift from it', () => {
  const cases = [
    // hz, a4, note, cents (to 0.01)
    [440, 440, 'A4', 0],
    [466.1637615, 440, 'A#4', 0],
    [261.6255653, 440, 'C4', 0],
    [16.3515978, 440, 'C0', 0],
    [7902.132820, 440, 'B8', 0],
    [385, 440, 'G4', -31.17],
    [456.3498, 440, 'A#4', -36.84],
    [432, 440, 'A4', -31.77],
    [440, 432, 'A4', 31.77],
    [8.175798916, 440, 'C-1', 0],
  ];
  for (const [hz, a4, note, cents] of cases) {
    const got = nearest12(hz, a4);
    assert.equal(got.note, `${note}`, `${hz} Hz at A4 ${a4}`);
    assert.ok(Math.abs(got.cents - cents) < 0.01, `${hz} Hz: ${got.cents} ≠ ${cents}`);
  }
});

test('nearest12 anchors the grid on the concert pitch it is given', () => {
  assert.equal(nearest12(432, 432).cents, 0);
  assert.equal(nearest12(216, 432).note, 'A3');
});

test('a frequency exactly halfway between two notes is named after the upper one', () => {
  // 50 cents above A4, built so that the fractional MIDI number is exactly 69.5.
  const got = nearest12(440 * 2 ** (0.5 / 12), 440);
  assert.equal(got.note, 'A#4');
  assert.ok(Math.abs(got.cents + 50) < 1e-9);
});

test('deviations that are zero in exact arithmetic read "+0¢", never "−0¢"', () => {
  for (let k = 0; k <= 12; k++) {
    const { cents } = nearest12(440 * 2 ** (k / 12), 440);
    assert.equal(centsLabel(cents), '+0¢', `step ${k}`);
  }
});

test('deviation labels, tooltip form and colour bands', () => {
  const cases = [
    // cents, label, tooltip, colour
    [0, '+0¢', '+0', 'var(--fern)'],
    [1.96, '+2¢', '+2', 'var(--fern)'],
    [4.99, '+5¢', '+5', 'var(--fern)'],
    [5, '+5¢', '+5', 'var(--saffron)'],
    [5.26, '+5¢', '+5', 'var(--saffron)'],
    [-13.69, '\u221214¢', '-14', 'var(--saffron)'],
    [19.99, '+20¢', '+20', 'var(--saffron)'],
    [20, '+20¢', '+20', 'var(--lacquer)'],
    [-31.17, '\u221231¢', '-31', 'var(--lacquer)'],
    [-0.3, '\u22120¢', '0', 'var(--fern)'],
    [2.5, '+3¢', '+3', 'var(--fern)'],
    [-2.5, '\u22123¢', '-3', 'var(--fern)'],
    [-50, '\u221250¢', '-50', 'var(--lacquer)'],
  ];
  for (const [c, label, plain, colour] of cases) {
    assert.equal(centsLabel(c), label, `label ${c}`);
    assert.equal(centsPlain(c), plain, `tooltip ${c}`);
    assert.equal(centsColor(c), colour, `colour ${c}`);
  }
});

test('MIDI names carry ASCII sharps and octaves below zero', () => {
  assert.deepEqual([0, 11, 12, 60, 61, 69, 127].map(midiName), ['C-1', 'B-1', 'C0', 'C4', 'C#4', 'A4', 'G9']);
});
