// Tap tempo: one series shared by the Tempo and Space tools, never saved.
import { S, persist } from '../state.js';
import { stat } from '../stats.js';
import { redraw } from '../redraw.js';
import { addTap } from './tap-math.js';

let taps = [];

export function tap() {
  const result = addTap(taps, performance.now());
  taps = result.taps;
  if (result.started) stat('tap-tempo');
  if (result.bpm === null) return;
  S.bpm = result.bpm;
  persist();
  redraw();
}
