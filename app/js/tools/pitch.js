// Pitch tool: concert pitch and the frequency matrix.
export function bindPitch() {}
export function renderPitch() {}
