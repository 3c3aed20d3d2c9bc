// The 24 keys of the circle of fifths: signatures, scales, diatonic chords, neighbours. DOM-free.

// Circle-of-fifths order, index 0 at the top of the wheel, growing clockwise (one more sharp or
// one fewer flat per step). The flat side stops at D♭ and the sharp side at F♯: there is no
// G♭ or C♯ position, so the twelve slots spell every key once.
export const SLOTS = [
  { maj: 'C', min: 'Am', acc: 0, scale: ['C', 'D', 'E', 'F', 'G', 'A', 'B'] },
  { maj: 'G', min: 'Em', acc: 1, scale: ['G', 'A', 'B', 'C', 'D', 'E', 'F♯'] },
  { maj: 'D', min: 'Bm', acc: 2, scale: ['D', 'E', 'F♯', 'G', 'A', 'B', 'C♯'] },
  { maj: 'A', min: 'F♯m', acc: 3, scale: ['A', 'B', 'C♯', 'D', 'E', 'F♯', 'G♯'] },
  { maj: 'E', min: 'C♯m', acc: 4, scale: ['E', 'F♯', 'G♯', 'A', 'B', 'C♯', 'D♯'] },
  { maj: 'B', min: 'G♯m', acc: 5, scale: ['B', 'C♯', 'D♯', 'E', 'F♯', 'G♯', 'A♯'] },
  { maj: 'F♯', min: 'D♯m', acc: 6, scale: ['F♯', 'G♯', 'A♯', 'B', 'C♯', 'D♯', 'E♯'] },
  { maj: 'D♭', min: 'B♭m', acc: -5, scale: ['D♭', 'E♭', 'F', 'G♭', 'A♭', 'B♭', 'C'] },
  { maj: 'A♭', min: 'Fm', acc: -4, scale: ['A♭', 'B♭', 'C', 'D♭', 'E♭', 'F', 'G'] },
  { maj: 'E♭', min: 'Cm', acc: -3, scale: ['E♭', 'F', 'G', 'A♭', 'B♭', 'C', 'D'] },
  { maj: 'B♭', min: 'Gm', acc: -2, scale: ['B♭', 'C', 'D', 'E♭', 'F', 'G', 'A'] },
  { maj: 'F', min: 'Dm', acc: -1, scale: ['F', 'G', 'A', 'B♭', 'C', 'D', 'E'] },
];

export const SHARPS = ['F♯', 'C♯', 'G♯', 'D♯', 'A♯', 'E♯', 'B♯'];
export const FLATS = ['B♭', 'E♭', 'A♭', 'D♭', 'G♭', 'C♭', 'F♭'];

// The natural minor is the relative major read from its sixth degree, so one table serves both.
const MAJOR = {
  romans: ['I', 'ii', 'iii', 'IV', 'V', 'vi', 'vii°'],
  suffixes: ['', 'm', 'm', '', '', 'm', '°'],
  qualities: ['maj', 'min', 'min', 'maj', 'maj', 'min', 'dim'],
  offsets: [0, 2, 4, 5, 7, 9, 11],
};
const MINOR = {
  romans: ['i', 'ii°', 'III', 'iv', 'v', 'VI', 'VII'],
  suffixes: ['m', '°', '', 'm', 'm', '', ''],
  qualities: ['min', 'dim', 'maj', 'min', 'min', 'maj', 'maj'],
  offsets: [0, 2, 3, 5, 7, 8, 10],
};

export function sigText(a) {
  if (a > 0) return `${a}♯`;
  if (a < 0) return `${-a}♭`;
  return '0';
}

export const sigNotes = (a) => (a >= 0 ? SHARPS.slice(0, a) : FLATS.slice(0, -a));

// Index of a slot `steps` positions clockwise, wrapping round the circle.
const slotAt = (index, steps) => (index + steps + 12) % 12;

// The key record for a wheel position; `index` is kept so the neighbours can be found from it.
export function keySelection(fIdx, fMin) {
  const slot = SLOTS[fIdx];
  const isMin = Boolean(fMin);
  const mode = isMin ? MINOR : MAJOR;
  return {
    index: fIdx,
    slot,
    isMin,
    name: isMin ? slot.min : slot.maj,
    longName: isMin ? `${slot.min.slice(0, -1)} minor` : `${slot.maj} major`,
    scale: isMin ? [...slot.scale.slice(5), ...slot.scale.slice(0, 5)] : [...slot.scale],
    romans: mode.romans,
    suffixes: mode.suffixes,
    qualities: mode.qualities,
    offsets: mode.offsets,
    tonicPC: isMin ? (7 * fIdx + 9) % 12 : (7 * fIdx) % 12,
  };
}

export const chordName = (sel, d) => sel.scale[d] + sel.suffixes[d];

// A key's name on the selected ring at a slot: its minor name when a minor key is selected.
const ringName = (sel, index) => (sel.isMin ? SLOTS[index].min : SLOTS[index].maj);

export const relativeName = (sel) => (sel.isMin ? sel.slot.maj : sel.slot.min);
export const dominantName = (sel) => ringName(sel, slotAt(sel.index, 1));
export const subdominantName = (sel) => ringName(sel, slotAt(sel.index, -1));

// Circular distance between two slots: 1 for the dominant and subdominant neighbours.
export function slotDistance(i, j) {
  return Math.min((i - j + 12) % 12, (j - i + 12) % 12);
}

// Pitch class of the root of degree `d` of a key.
export const degreeRootPC = (sel, d) => (sel.tonicPC + sel.offsets[d]) % 12;
