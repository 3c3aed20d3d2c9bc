// Shared music arithmetic. DOM-free; reads the tempo and concert pitch from `S`.
import { S } from './state.js';

export const NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

export const clampBpm = (v) => Math.min(400, Math.max(20, v));

// One 4/4 bar in milliseconds.
export const barMs = () => 240000 / clampBpm(S.bpm);

// Equal temperament on MIDI numbers: A4 = note 69 = S.a4, middle C = 60.
export const noteHz = (pc, oct) => S.a4 * 2 ** (((oct + 1) * 12 + pc - 69) / 12);
