// Tempo detection from an audio file.
export function bindDetect() {}
