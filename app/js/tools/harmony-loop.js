// The progression loop as scale degrees: presets per mode, stepping, timing. DOM-free.
import { LIMITS, clampBpm } from '../limits.js';

export const PRESET_PLACEHOLDER = '✦ Presets…';

// A preset's value is its degrees joined by commas, so the option element can carry it as is.
export const PRESETS = {
  major: [
    { value: '0,4,5,3', label: 'I–V–vi–IV' },
    { value: '0,5,3,4', label: 'I–vi–IV–V' },
    { value: '1,4,0', label: 'ii–V–I' },
    { value: '0,3,5,4', label: 'I–IV–vi–V' },
  ],
  minor: [
    { value: '0,5,2,6', label: 'i–VI–III–VII' },
    { value: '0,3,4,0', label: 'i–iv–v–i' },
    { value: '0,6,5,4', label: 'i–VII–VI–v' },
    { value: '1,4,0', label: 'ii°–v–i' },
  ],
};

export const presetDegrees = (value) => value.split(',').map(Number);

// The index after `step` in a loop of `length` chords. Edits never move the index, so after a loop
// has shrunk this simply wraps the old index: (3 + 1) mod 3 = 1.
export const nextStep = (step, length) => (step + 1) % length;

// A loop holds at most LIMITS.progLength.max chords.
export const loopIsFull = (prog) => prog.length >= LIMITS.progLength.max;

// Two beats per chord at the shared tempo.
export const chordPeriodMs = (bpm) => 120000 / clampBpm(bpm);
