// Tempo tool: tempo control, tap tempo and the subdivision matrix.
export function bindTempo() {}
export function renderTempo() {}
