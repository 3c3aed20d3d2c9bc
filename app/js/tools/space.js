// Space tool: reverb and delay times.
export function bindSpace() {}
export function renderSpace() {}
