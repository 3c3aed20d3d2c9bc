import { test } from 'node:test';
import assert from 'node:assert/strict';
import { harmonicInfo, harmonicColumn, barHeight, fundamentalHz, partialsFor } from '../../app/js/tools/overtone-math.js';

// n, semitones above the fundamental, cents, display, colour, bar px.
const SERIES = [
  [1, 0, 0, '+0¢', 'fern', 200],
  [2, 12, 0, '+0¢', 'fern', 100],
  [3, 19, 1.96, '+2¢', 'fern', 66.67],
  [4, 24, 0, '+0¢', 'fern', 50],
  [5, 28, -13.69, '−14¢', 'saffron', 40],
  [6, 31, 1.96, '+2¢', 'fern', 33.33],
  [7, 34, -31.17, '−31¢', 'lacquer', 28.57],
  [8, 36, 0, '+0¢', 'fern', 25],
  [9, 38, 3.91, '+4¢', 'fern', 22.22],
  [10, 40, -13.69, '−14¢', 'saffron', 20],
  [11, 42, -48.68, '−49¢', 'lacquer', 18.18],
  [12, 43, 1.96, '+2¢', 'fern', 16.67],
  [13, 44, 40.53, '+41¢', 'lacquer', 15.38],
  [14, 46, -31.17, '−31¢', 'lacquer', 14.29],
  [15, 47, -11.73, '−12¢', 'saffron', 13.33],
  [16, 48, 0, '+0¢', 'fern', 12.5],
];
const NOTES_OF_A1 = ['A1', 'A2', 'E3', 'A3', 'C#4', 'E4', 'G4', 'A4', 'B4', 'C#5', 'D#5', 'E5', 'F5', 'G5', 'G#5', 'A5'];

// The tool's inputs, and harmonic n of its fundamental against its concert pitch.
const at = (fields, fn) => fn(fields);
const infoAt = (s, n) => harmonicInfo(n, fundamentalHz(s), s.a4);

test('the sixteen harmonics of A1 at 440 Hz: notes, drift, colours and bar heights', () => {
  at({ a4: 440, hPC: 9, hOct: 1 }, (s) => {
    assert.equal(fundamentalHz(s), 55);
    for (const [n, , cents, display, colour, px] of SERIES) {
      const info = infoAt(s, n);
      const col = harmonicColumn(n, info);
      assert.ok(Math.abs(info.hz - n * 55) < 1e-9, `${n}× hz`);
      assert.equal(info.note, NOTES_OF_A1[n - 1], `${n}× note`);
      assert.ok(Math.abs(info.cents - cents) < 0.005, `${n}× cents ${info.cents}`);
      assert.equal(col.dev, display.replace('−', '\u2212'), `${n}× display`);
      assert.equal(col.devColor, `var(--${colour})`, `${n}× colour`);
      assert.ok(Math.abs(barHeight(n) - px) < 0.005, `${n}× bar`);
    }
  });
});

test('the drift depends on n alone: every fundamental and concert pitch gives the same table', () => {
  for (const [a4, pc, oct] of [[432, 9, 1], [440, 0, 0], [480, 11, 4], [415.3, 4, 2]]) {
    at({ a4, hPC: pc, hOct: oct }, (s) => {
      const f0 = fundamentalHz(s);
      for (const [n, semis, cents] of SERIES) {
        const info = infoAt(s, n);
        assert.ok(Math.abs(info.cents - cents) < 0.005, `${a4}/${pc}/${oct} ${n}×`);
        // The nearest note lies `semis` semitones above the fundamental's own note.
        const base = harmonicInfo(1, f0, a4);
        assert.equal(base.note, infoAt(s, 1).note);
        const expectHz = f0 * 2 ** (semis / 12) * 2 ** (cents / 1200);
        assert.ok(Math.abs(info.hz / expectHz - 1) < 1e-4, `${n}× lies ${semis} semitones up`);
      }
    });
  }
});

test('the seventh of A1 is 385 Hz, G4 31 cents flat, and its tooltip says so', () => {
  at({ a4: 440, hPC: 9, hOct: 1 }, (s) => {
    const col = harmonicColumn(7, infoAt(s, 7));
    assert.equal(col.title, '7× = 385.0 Hz · G4 -31¢ · right-click to copy Hz');
    assert.equal(harmonicColumn(9, infoAt(s, 9)).title, '9× = 495.0 Hz · B4 +4¢ · right-click to copy Hz');
    assert.equal(harmonicColumn(1, infoAt(s, 1)).title, '1× = 55.0 Hz · A1 +0¢ · right-click to copy Hz');
  });
});

test('extreme fundamentals: C0 and the sixteenth harmonic of B4', () => {
  at({ a4: 440, hPC: 0, hOct: 0 }, (s) => assert.ok(Math.abs(fundamentalHz(s) - 16.3516) < 1e-4));
  at({ a4: 440, hPC: 11, hOct: 4 }, (s) => {
    assert.ok(Math.abs(fundamentalHz(s) - 493.8833) < 1e-4);
    assert.equal(infoAt(s, 16).note, 'B8');
  });
  at({ a4: 432, hPC: 9, hOct: 1 }, (s) => assert.equal(fundamentalHz(s), 54));
});

test('the played partials are the harmonics on, ascending, at amplitude 1/n', () => {
  assert.deepEqual(partialsFor(new Set([6, 4, 5]), 55), [
    { freq: 220, amp: 1 / 4 }, { freq: 275, amp: 1 / 5 }, { freq: 330, amp: 1 / 6 },
  ]);
  assert.deepEqual(partialsFor(new Set(), 55), []);
});
