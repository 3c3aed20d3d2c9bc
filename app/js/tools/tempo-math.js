// The Tempo tool's numbers: note lengths and rates at a tempo. DOM-free.
import { f2 } from '../format.js';

// Note values as [A, B] = A/B of a whole note, longest first, in display order.
export const TEMPO_DIVISIONS = [
  [32, 1], [16, 1], [8, 1], [4, 1], [2, 1], [1, 1], [1, 2],
  [1, 4], [1, 8], [1, 16], [1, 32], [1, 64], [1, 128],
];

const GREY = 'rgba(0,0,0,0.2)';

// A rate in Hz with enough decimals that slow rates do not collapse to 0.00.
export function tempoHz(ms) {
  const hz = 1000 / ms;
  return hz.toFixed(hz < 0.1 ? 4 : hz < 1 ? 3 : 2);
}

// One entry per note value: what its table row shows and copies.
export function tempoRows(bpm) {
  const quarterMs = 60000 / bpm;
  return TEMPO_DIVISIONS.map(([a, b], i) => {
    const ms = (quarterMs * 4 * a) / b;
    const whole = a === 1 && b === 1;
    const quarter = a === 1 && b === 4;
    const classes = [];
    if (i % 2 === 1) classes.push('stripe');
    if (whole) classes.push('whole-note');
    return {
      note: `${a}/${b}`,
      classes,
      marker: whole ? 'var(--teal)' : quarter ? 'var(--saffron)' : GREY,
      straight: f2(ms),
      dotted: f2(ms * 1.5),
      triplet: f2((ms * 2) / 3),
      hz: tempoHz(ms),
    };
  });
}

// The three header tiles, each as the text shown and the number it copies.
export function tempoTiles(bpm) {
  const quarterMs = 60000 / bpm;
  const quarter = f2(quarterMs);
  const dottedEighth = f2((quarterMs / 2) * 1.5);
  const sixteenthHz = f2(1000 / (quarterMs / 4));
  return [
    { text: `${quarter} ms`, cv: quarter },
    { text: `${dottedEighth} ms`, cv: dottedEighth },
    { text: sixteenthHz, cv: sixteenthHz },
  ];
}
