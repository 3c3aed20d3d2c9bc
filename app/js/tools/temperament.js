// Temperament tool: N-tone equal temperaments against the twelve-tone notes.
export function bindTemperament() {}
export function renderTemperament() {}
export function stopTet() {}
