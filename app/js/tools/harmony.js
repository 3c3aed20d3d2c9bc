// Harmony tool: the circle of fifths and the progression player.
export function bindHarmony() {}
export function renderHarmony() {}
export function stopProg() {}
