// The one shared audio context and the synthesised sounds.
export function audio() { return null; }
export function playTick(_accent) {}
export function playSine(_hz) {}
export function playPartials(_partials) {}
export function playTriad(_rootHz, _quality) {}
