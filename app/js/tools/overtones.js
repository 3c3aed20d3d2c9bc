// Overtones tool: the first sixteen harmonics of a note.
export function bindOvertones() {}
export function renderOvertones() {}
export function stopSweep() {}
