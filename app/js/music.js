// Shared music arithmetic. DOM-free: the tempo and concert pitch come in as arguments.
export { clampBpm } from './limits.js';
import { clampBpm } from './limits.js';

export const NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

// One 4/4 bar in milliseconds.
export const barMs = (bpm) => 240000 / clampBpm(bpm);

// Equal temperament on MIDI numbers: A4 = note 69 = `a4` Hz, middle C = 60.
export const noteHz = (pc, oct, a4) => a4 * 2 ** (((oct + 1) * 12 + pc - 69) / 12);
