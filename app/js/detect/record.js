// The page's record of the last successful detection (or null before the first one).
// A failure never touches it: the previous result stays on screen and playable.
export let det = null;

export function setDet(record) {
  det = record;
}
