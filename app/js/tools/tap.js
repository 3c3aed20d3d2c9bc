// Tap tempo.
export function tap() {}
