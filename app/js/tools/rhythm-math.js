// Euclidean patterns, step lengths and the step wheel's drawing. DOM-free.
import { LIMITS, clampBpm } from '../limits.js';
import { f1 } from '../format.js';

export const N_MAX = LIMITS.eN.max;

// k hits spread as evenly as possible over n steps, the whole pattern turned `rot` steps later
// (clockwise on the wheel). true = hit.
export function euclid(k, n, rot) {
  const r = ((rot % n) + n) % n;
  const base = Array.from({ length: n }, (_, i) => (i * k) % n < k);
  return Array.from({ length: n }, (_, i) => base[(((i - r) % n) + n) % n]);
}

// One step in ms: a 1/`note` note at the tempo.
export const stepMs = (bpm, note) => ((60000 / clampBpm(bpm)) * 4) / note;

export const patternName = (k, n) => `E(${k},${n})`;

// The step buttons: n, k and r never wrap; lowering n drags k and r down with it.
export function stepChange({ n, k, r }, code) {
  if (code === 'n+') n = Math.min(n + 1, N_MAX);
  else if (code === 'n-') n = Math.max(n - 1, LIMITS.eN.min);
  else if (code === 'k+') k = Math.min(k + 1, n);
  else if (code === 'k-') k = Math.max(k - 1, 0);
  else if (code === 'r+') r = Math.min(r + 1, n - 1);
  else if (code === 'r-') r = Math.max(r - 1, 0);
  return { n, k: Math.min(k, n), r: Math.min(r, Math.max(n - 1, 0)) };
}

// A preset's value "k,n", or null for the list's placeholder entry.
export function parsePreset(value) {
  if (!value) return null;
  const [k, n] = value.split(',').map(Number);
  return { k, n };
}

const C = 215; // centre of the 430 × 430 view box
const RING = 178;
const HUB = 62; // the centre disc hides the polygon's lines where they crowd together
const dotRadius = (n) => (n <= 8 ? 17 : n <= 12 ? 15 : 13);
const xy = (i, n) => {
  const a = ((i / n) * 360 - 90) * (Math.PI / 180);
  return [(C + RING * Math.cos(a)).toFixed(2), (C + RING * Math.sin(a)).toFixed(2)];
};

// The wheel's contents, drawn whole: ring, hit polygon, step dots (step 0 on top, clockwise),
// centre disc and the two lines of text. `step` is the sounding step or null.
export function wheelMarkup({ pattern, k, n, step, note, ms }) {
  const parts = [`<circle cx="${C}" cy="${C}" r="${RING}" style="fill:none;stroke:var(--stroke)"/>`];
  const hits = [];
  pattern.forEach((hit, i) => { if (hit) hits.push(xy(i, n).join(',')); });
  if (hits.length >= 2) {
    parts.push(`<polygon points="${hits.join(' ')}" style="fill:rgba(107,143,77,0.09);stroke:rgba(107,143,77,0.5);stroke-width:1.5"/>`);
  }
  const rad = dotRadius(n);
  pattern.forEach((hit, i) => {
    const [x, y] = xy(i, n);
    const ring = i === step ? 'stroke:var(--saffron);stroke-width:3' : 'stroke:var(--stroke);stroke-width:1';
    parts.push(`<circle cx="${x}" cy="${y}" r="${rad}" data-step="${i}" style="fill:var(${hit ? '--fern' : '--quiet'});${ring}"/>`);
  });
  parts.push(`<circle cx="${C}" cy="${C}" r="${HUB}" style="fill:var(--panel);stroke:var(--stroke)"/>`);
  parts.push(`<text x="${C}" y="213" text-anchor="middle" style="font-size:24px;font-weight:700;fill:var(--ink)">${patternName(k, n)}</text>`);
  parts.push(`<text x="${C}" y="233" text-anchor="middle" style="font-size:11px;font-weight:600;fill:var(--ink2);font-family:var(--mono)">1/${note} · ${f1(ms)} ms</text>`);
  return parts.join('');
}
