import { S } from './state.js';
import { $ } from './dom.js';
import { compact } from './format.js';
import { clampBpm } from './music.js';

// The sidebar's two-line summary of the shared tempo and concert pitch.
export function summaryText(state) {
  return `A4 = ${compact(state.a4)} Hz\n${compact(state.bpm)} BPM = ${compact(60000 / clampBpm(state.bpm))} ms`;
}

export function renderSummary() {
  $('summary').textContent = summaryText(S);
}
