// Shared controls: live numeric fields, the BPM binding, slider fill.
export function paintRanges() {}
export function bindControls() {}
