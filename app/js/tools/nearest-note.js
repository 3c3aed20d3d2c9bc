// The nearest note of twelve-tone equal temperament, shared by the Temperament and Overtones tools,
// and the way both tools show and colour a deviation from it. DOM-free.
import { NAMES } from '../music.js';

// Deviations that are zero in exact arithmetic come out a hair either side of it in floating
// point (12-TET on the A4 grid, harmonics 1, 2, 4, 8, 16). Anything this small counts as exactly
// zero, so such a note always reads "+0¢" instead of flickering between "+0¢" and "−0¢".
const ZERO_CENTS = 1e-6;

// Note name with ASCII sharp and octave number for a MIDI number: 61 → "C#4", 0 → "C-1".
export function midiName(k) {
  return NAMES[((k % 12) + 12) % 12] + (Math.floor(k / 12) - 1);
}

// The grid is anchored on the concert pitch `a4` (Hz).
export function nearest12(hz, a4) {
  const m = 69 + 12 * Math.log2(hz / a4);
  const k = Math.floor(m + 0.5); // exactly halfway goes up
  let cents = (m - k) * 100;
  if (Math.abs(cents) < ZERO_CENTS) cents = 0;
  return { note: midiName(k), cents, midi: k };
}

// Halves of a cent go up: 4.5 → 5.
const roundCents = (c) => Math.floor(Math.abs(c) + 0.5);

// Under a bar or in a table: "+5¢", "−31¢" with a true minus sign.
export function centsLabel(cents) {
  return (cents >= 0 ? '+' : '\u2212') + roundCents(cents) + '¢';
}

// In a tooltip: "+4", "-31", and a bare "0" when a negative deviation rounds away.
export function centsPlain(cents) {
  const r = roundCents(cents);
  if (cents >= 0) return '+' + r;
  return r === 0 ? '0' : '-' + r;
}

// Green in tune, amber noticeable, red far off the grid; judged on the unrounded value.
export function centsColor(cents) {
  const a = Math.abs(cents);
  if (a < 5) return 'var(--fern)';
  if (a < 20) return 'var(--saffron)';
  return 'var(--lacquer)';
}
