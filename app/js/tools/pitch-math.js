// The Pitch tool's figures: the three tiles and the note-by-octave matrix at a concert pitch. DOM-free.
import { NAMES, noteHz } from '../music.js';
import { f1 } from '../format.js';

export const A4_DEFAULT = 440;
export const OCTAVES = [0, 1, 2, 3, 4, 5, 6, 7, 8];

export function pitchTiles(a4) {
  return { a4: f1(a4), c4: f1(noteHz(0, 4, a4)), a3: f1(noteHz(9, 3, a4)) };
}

// Twelve rows C..B, each with the note name and its frequency in octaves 0..8 (one decimal).
export function pitchMatrix(a4) {
  return NAMES.map((name, pc) => ({
    pc,
    name,
    sharp: name.includes('#'),
    cells: OCTAVES.map((o) => f1(noteHz(pc, o, a4))),
  }));
}
