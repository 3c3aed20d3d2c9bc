import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  SLOTS, keySelection, chordName, sigText, sigNotes, relativeName, dominantName, subdominantName,
  slotDistance, degreeRootPC,
} from '../../app/js/tools/harmony-keys.js';
import { presetDegrees, nextStep, chordPeriodMs, PRESETS } from '../../app/js/tools/harmony-loop.js';
import { ascii } from '../../app/js/copy.js';

const chords = (sel) => sel.romans.map((_, d) => chordName(sel, d));

// Wheel positions with what the Key Details panel must show for them.
const KEYS = [
  {
    at: [0, false], longName: 'C major', tonicPC: 0, sig: '0', sigNotes: [],
    scale: ['C', 'D', 'E', 'F', 'G', 'A', 'B'],
    chords: ['C', 'Dm', 'Em', 'F', 'G', 'Am', 'B°'],
    romans: ['I', 'ii', 'iii', 'IV', 'V', 'vi', 'vii°'],
    relative: 'Am', dominant: 'G', subdominant: 'F',
  },
  {
    at: [0, true], longName: 'A minor', tonicPC: 9, sig: '0', sigNotes: [],
    scale: ['A', 'B', 'C', 'D', 'E', 'F', 'G'],
    chords: ['Am', 'B°', 'C', 'Dm', 'Em', 'F', 'G'],
    romans: ['i', 'ii°', 'III', 'iv', 'v', 'VI', 'VII'],
    relative: 'C', dominant: 'Em', subdominant: 'Dm',
  },
  {
    at: [6, false], longName: 'F♯ major', tonicPC: 6, sig: '6♯', sigNotes: ['F♯', 'C♯', 'G♯', 'D♯', 'A♯', 'E♯'],
    scale: ['F♯', 'G♯', 'A♯', 'B', 'C♯', 'D♯', 'E♯'],
    chords: ['F♯', 'G♯m', 'A♯m', 'B', 'C♯', 'D♯m', 'E♯°'],
    relative: 'D♯m', dominant: 'D♭', subdominant: 'B',
  },
  {
    at: [7, false], longName: 'D♭ major', tonicPC: 1, sig: '5♭', sigNotes: ['B♭', 'E♭', 'A♭', 'D♭', 'G♭'],
    scale: ['D♭', 'E♭', 'F', 'G♭', 'A♭', 'B♭', 'C'],
    relative: 'B♭m', dominant: 'A♭', subdominant: 'F♯',
  },
  {
    at: [6, true], longName: 'D♯ minor', tonicPC: 3, sig: '6♯',
    scale: ['D♯', 'E♯', 'F♯', 'G♯', 'A♯', 'B', 'C♯'],
    relative: 'F♯', dominant: 'B♭m', subdominant: 'G♯m',
  },
  // The circle wraps: slot 0's subdominant is slot 11, slot 11's dominant is slot 0.
  { at: [11, false], longName: 'F major', tonicPC: 5, sig: '1♭', relative: 'Dm', dominant: 'C', subdominant: 'B♭' },
  { at: [11, true], longName: 'D minor', tonicPC: 2, relative: 'F', dominant: 'Am', subdominant: 'Gm' },
  {
    at: [9, true], longName: 'C minor', tonicPC: 0, sig: '3♭', chords: ['Cm', 'D°', 'E♭', 'Fm', 'Gm', 'A♭', 'B♭'],
    relative: 'E♭', dominant: 'Gm', subdominant: 'Fm',
  },
];

test('each wheel position gives its key, scale, chords and neighbours', () => {
  for (const k of KEYS) {
    const sel = keySelection(...k.at);
    const label = k.longName;
    assert.equal(sel.longName, label);
    assert.equal(sel.tonicPC, k.tonicPC, label);
    assert.equal(sel.isMin, k.at[1], label);
    if (k.sig !== undefined) assert.equal(sigText(sel.slot.acc), k.sig, label);
    if (k.sigNotes) assert.deepEqual(sigNotes(sel.slot.acc), k.sigNotes, label);
    if (k.scale) assert.deepEqual(sel.scale, k.scale, label);
    if (k.chords) assert.deepEqual(chords(sel), k.chords, label);
    if (k.romans) assert.deepEqual(sel.romans, k.romans, label);
    assert.equal(relativeName(sel), k.relative, label);
    assert.equal(dominantName(sel), k.dominant, label);
    assert.equal(subdominantName(sel), k.subdominant, label);
  }
});

test('every key spells its triads on the pitch classes its scale names', () => {
  const PC = { C: 0, D: 2, E: 4, F: 5, G: 7, A: 9, B: 11 };
  const pcOf = (note) => (PC[note[0]] + (note.includes('♯') ? 1 : note.includes('♭') ? -1 : 0) + 12) % 12;
  for (let i = 0; i < 12; i++) {
    for (const minor of [false, true]) {
      const sel = keySelection(i, minor);
      for (let d = 0; d < 7; d++) assert.equal(degreeRootPC(sel, d), pcOf(sel.scale[d]), `${sel.longName} degree ${d}`);
    }
  }
});

test('the slot table runs by fifths from C up to six sharps and down to five flats', () => {
  assert.deepEqual(SLOTS.map((s) => s.acc), [0, 1, 2, 3, 4, 5, 6, -5, -4, -3, -2, -1]);
  assert.deepEqual(SLOTS.map((s) => s.maj), ['C', 'G', 'D', 'A', 'E', 'B', 'F♯', 'D♭', 'A♭', 'E♭', 'B♭', 'F']);
  assert.equal(slotDistance(0, 11), 1);
  assert.equal(slotDistance(11, 0), 1);
  assert.equal(slotDistance(0, 6), 6);
});

test('signature texts and accidentals', () => {
  const cases = [
    [0, '0', []],
    [6, '6♯', ['F♯', 'C♯', 'G♯', 'D♯', 'A♯', 'E♯']],
    [-5, '5♭', ['B♭', 'E♭', 'A♭', 'D♭', 'G♭']],
    [3, '3♯', ['F♯', 'C♯', 'G♯']],
  ];
  for (const [a, text, notes] of cases) {
    assert.equal(sigText(a), text, `sigText(${a})`);
    assert.deepEqual(sigNotes(a), notes, `sigNotes(${a})`);
  }
});

test('chord names copy in ASCII spelling', () => {
  const cases = [['F♯m', 'F#m'], ['E♯°', 'E#°'], ['B♭', 'Bb'], ['B♭m', 'Bbm'], ['3♭', '3b'], ['C', 'C']];
  for (const [shown, copied] of cases) assert.equal(ascii(shown), copied);
});

test('presets, stepping after edits and the chord period', () => {
  assert.deepEqual(presetDegrees(PRESETS.major[0].value), [0, 4, 5, 3]);
  assert.deepEqual(PRESETS.minor.map((p) => p.label), ['i–VI–III–VII', 'i–iv–v–i', 'i–VII–VI–v', 'ii°–v–i']);
  for (const mode of ['major', 'minor']) {
    for (const p of PRESETS[mode]) assert.ok(presetDegrees(p.value).every((d) => Number.isInteger(d) && d >= 0 && d <= 6), p.label);
  }
  assert.equal(nextStep(3, 3), 1); // a chip before the sounding one was removed
  assert.equal(nextStep(3, 4), 0);
  assert.equal(nextStep(0, 1), 0);
  assert.deepEqual([120, 90, 10, 1000].map(chordPeriodMs), [1000, 120000 / 90, 6000, 300]);
});
