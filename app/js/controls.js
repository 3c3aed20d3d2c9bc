// Shared controls: live numeric fields, the BPM binding, slider fill.
export function bindLiveNumber(_inputId, _min, _max, _apply) {}
export function bindBpm(_inputId, _sliderId) {}
export function setVal(_id, _v) {}
export function paintRange(_el) {}
export function paintRanges() {}
export function bindControls() {}
