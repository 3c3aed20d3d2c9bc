// Every bound a value of the page keeps, in one table. DOM-free.
//
// The saved-state checks, the fields' commits and clamps, the step buttons and the markup's
// min/max attributes (filled in by the build from FIELD_LIMITS) all read their figures here, so
// a limit changes in one place.
//
//   min, max   inclusive range
//   fallback   what a field commits when its text is no number at all
//   integer    only whole values count
export const LIMITS = {
  bpm: { min: 20, max: 400, fallback: 120 },
  a4: { min: 400, max: 480, fallback: 440 },
  tetN: { min: 1, max: 53, integer: true },
  tetRef: { min: 20, max: 2000, fallback: 440 },
  eN: { min: 1, max: 16, integer: true }, // rhythm steps; pulses and rotation are bounded by the steps
  pitchClass: { min: 0, max: 11, integer: true },
  overtoneOctave: { min: 0, max: 4, integer: true },
  fifthsSlot: { min: 0, max: 11, integer: true },
  degree: { min: 0, max: 6, integer: true },
  // A progression longer than this is no loop anyone plays; it also bounds what a saved record can
  // make the page draw (one chip per chord).
  progLength: { min: 0, max: 64, integer: true },
};

// The page's fields and sliders and the limit each one takes.
export const FIELD_LIMITS = {
  't-bpm': 'bpm',
  't-slider': 'bpm',
  's-bpm': 'bpm',
  's-slider': 'bpm',
  'p-a4': 'a4',
  'p-slider': 'a4',
  'et-ref': 'tetRef',
};

export const clamp = (v, { min, max }) => Math.min(max, Math.max(min, v));

export const within = (v, { min, max, integer }) =>
  typeof v === 'number' && Number.isFinite(v) && v >= min && v <= max && (!integer || Number.isInteger(v));

export const clampBpm = (v) => clamp(v, LIMITS.bpm);
