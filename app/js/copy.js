// Copying values to the clipboard with one click, and the metric tiles.
export const ascii = (s) => s.replace(/♯/g, '#').replace(/♭/g, 'b');
export function copyValue(_text, _el, _mark) {}
export function setMetric(_id, _text, _cv) {}
export function bindCopy() {}
