// The page's one state record `S`, its saved form, and loading it back. DOM-free.
import { LIMITS, within } from './limits.js';

export const STORAGE_KEY = 'orlenna';

const intIn = (v, lo, hi) => within(v, { min: lo, max: hi, integer: true });
const oneOf = (...allowed) => (v) => allowed.includes(v);
const isBool = (v) => typeof v === 'boolean';

// The saved fields in the order of the saved text, each with the check a stored value must pass.
// A stored value of the wrong type or out of range keeps that field's default: the program only ever
// writes valid values, so anything else is damage we should not carry into the tools.
const SAVED = [
  ['tab', (v) => typeof v === 'string'],
  ['bpm', (v) => within(v, LIMITS.bpm)],
  ['a4', (v) => within(v, LIMITS.a4)],
  ['eN', (v) => within(v, LIMITS.eN)],
  ['eK', (v, s) => intIn(v, 0, s.eN)],
  ['eR', (v, s) => intIn(v, 0, s.eN - 1)],
  ['eNote', oneOf(4, 8, 16)],
  ['cBars', oneOf(0.25, 0.5, 1, 2, 4, 8)],
  ['cPre', oneOf(256, 128, 64, 32, 16)],
  ['hPC', (v) => within(v, LIMITS.pitchClass)],
  ['hOct', (v) => within(v, LIMITS.overtoneOctave)],
  ['fIdx', (v) => within(v, LIMITS.fifthsSlot)],
  ['fMin', isBool],
  ['prog', Array.isArray],
  ['tetN', (v) => within(v, LIMITS.tetN)],
  ['tetRef', (v) => within(v, LIMITS.tetRef)],
  ['statsOff', isBool],
];

export const SAVED_KEYS = SAVED.map(([key]) => key);

// A progression keeps its valid chords rather than losing the whole loop to one bad entry, and
// no more of them than a loop holds: a damaged or hostile record must not have the page draw and
// save a million chips. The walk stops as soon as the loop is full.
export function loadedProgression(list) {
  const loop = [];
  for (const d of list) {
    if (loop.length === LIMITS.progLength.max) break;
    if (within(d, LIMITS.degree)) loop.push(d);
  }
  return loop;
}

export function defaultState() {
  return {
    tab: 'tempo',
    bpm: 120,
    a4: 440,
    eN: 8,
    eK: 3,
    eR: 0,
    eNote: 16,
    ePlaying: false,
    eStep: null,
    cBars: 1,
    cPre: 64,
    hPC: 9,
    hOct: 1,
    hOn: new Set(Array.from({ length: 16 }, (_, i) => i + 1)),
    hStep: null,
    hSweeping: false,
    fIdx: 0,
    fMin: false,
    prog: [],
    pPlaying: false,
    pStep: null,
    tetN: 12,
    tetRef: 440,
    tetPlaying: false,
    tetStep: null,
    statsOff: false,
  };
}

// Copies the valid members of a stored text into `state`. `knownTabs` are the tools the page has.
export function loadSaved(state, text, knownTabs) {
  let stored;
  try {
    stored = JSON.parse(text ?? '{}');
  } catch {
    return state;
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return state;
  for (const [key, valid] of SAVED) {
    if (!Object.hasOwn(stored, key)) continue;
    let value = stored[key];
    if (key === 'prog' && Array.isArray(value)) value = loadedProgression(value);
    if (valid(value, state)) state[key] = value;
  }
  if (!knownTabs?.includes(state.tab)) state.tab = 'tempo';
  return state;
}

// The saved record as compact JSON, members in their fixed order.
export function savedText(state) {
  const record = {};
  for (const key of SAVED_KEYS) record[key] = state[key];
  return JSON.stringify(record);
}

export const S = defaultState();

export function persist() {
  try {
    globalThis.localStorage.setItem(STORAGE_KEY, savedText(S));
  } catch {
    // Storage missing, denied or full: the change is simply not kept for the next start.
  }
}

export function readStored() {
  try {
    return globalThis.localStorage.getItem(STORAGE_KEY);
  } catch {
    return null;
  }
}
