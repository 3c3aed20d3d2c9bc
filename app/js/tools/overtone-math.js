// The harmonic series of the Overtones tool: each harmonic's frequency, nearest note and drift. DOM-free.
import { f1 } from '../format.js';
import { noteHz } from '../music.js';
import { nearest12, centsLabel, centsPlain, centsColor } from './nearest-note.js';

export const HARMONICS = 16;
export const SWEEP_TICK_MS = 220;

// The chosen fundamental; it always lies on the twelve-tone grid of the concert pitch.
export const fundamentalHz = ({ hPC, hOct, a4 }) => noteHz(hPC, hOct, a4);

// Harmonic n of f0 against the twelve-tone grid of a4.
export function harmonicInfo(n, f0, a4) {
  const hz = n * f0;
  const { note, cents } = nearest12(hz, a4);
  return { hz, cents, note };
}

// Sawtooth amplitude 1/n drawn 200 px tall at the fundamental, never thinner than 10 px.
export const barHeight = (n) => Math.max(200 / n, 10);

// What a column shows: its deviation label and colour, and the tooltip text.
export function harmonicColumn(n, info) {
  return {
    n,
    hz: info.hz,
    note: info.note,
    dev: centsLabel(info.cents),
    devColor: centsColor(info.cents),
    title: `${n}× = ${f1(info.hz)} Hz · ${info.note} ${centsPlain(info.cents)}¢ · right-click to copy Hz`,
    height: barHeight(n),
  };
}

// The partials "▶ Play" sounds: each harmonic on, ascending, at amplitude 1/n.
export function partialsFor(on, f0) {
  return [...on].sort((a, b) => a - b).map((n) => ({ freq: n * f0, amp: 1 / n }));
}
