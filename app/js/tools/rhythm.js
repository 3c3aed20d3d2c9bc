// Rhythm tool: Euclidean patterns on the step wheel, with the metronome.
export function bindRhythm() {}
export function renderRhythm() {}
export function stopEuclid() {}
