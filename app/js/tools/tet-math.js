// Steps of an N-tone equal temperament and what the Temperament tool shows of them. DOM-free.
import { f1, f2 } from '../format.js';
import { LIMITS } from '../limits.js';
import { nearest12, centsLabel, centsColor } from './nearest-note.js';

export const TET_MIN = LIMITS.tetN.min;
export const TET_MAX = LIMITS.tetN.max;
export const TET_TICK_MS = 300;

// [N, label]; the placeholder entry of the menu is not a preset.
export const TET_PRESETS = [
  [12, '12 — standard tuning'],
  [24, '24 — quarter tones'],
  [19, '19 — near just thirds'],
  [31, '31 — meantone-like'],
  [10, '10 — decaphonic'],
  [9, '9 — experimental'],
  [7, '7 — Thai-like'],
  [5, '5 — near slendro'],
];

// "n+" / "n−" with the limits held.
export function stepDivisions(n, dir) {
  return dir === 'n+' ? Math.min(n + 1, TET_MAX) : Math.max(n - 1, TET_MIN);
}

export const stepHz = (ref, k, n) => ref * 2 ** (k / n);

// The three header tiles: [shown, copied].
export function tetTiles(n) {
  const step = f1(1200 / n);
  const ratio = (2 ** (1 / n)).toFixed(5);
  return {
    scale: [`${n}-TET`, String(n)],
    step: [`${step} ¢`, step],
    ratio: [`×${ratio}`, ratio],
  };
}

// One row per step 0..N inclusive; the last is the octave. `hz` stays unrounded for auditioning.
export function tetRows(n, ref, a4) {
  const rows = [];
  for (let k = 0; k <= n; k++) {
    const ratio = 2 ** (k / n);
    const hz = ref * ratio;
    const near = nearest12(hz, a4);
    const cents = f1((k * 1200) / n);
    rows.push({
      k,
      label: k === n ? 'octave' : String(k),
      hz,
      freq: f2(hz),
      ratioShown: '×' + ratio.toFixed(4),
      ratioCopy: ratio.toFixed(5),
      cents,
      note: near.note,
      dev: centsLabel(near.cents),
      devColor: centsColor(near.cents),
      devCents: near.cents,
    });
  }
  return rows;
}
