// Everything the result view writes, computed from a detection record. DOM-free.
import { f1 } from '../format.js';
import { LIMITS, clampBpm } from '../limits.js';

// Confidence from which the verdict is "High", and from which it is at least "Medium".
export const CONF_HIGH = 0.7;
export const CONF_MEDIUM = 0.45;

// The slowest and fastest tempo the halving and doubling buttons may lead to.
export const RESCALE_MIN_BPM = LIMITS.bpm.min;
export const RESCALE_MAX_BPM = LIMITS.bpm.max;

export const round2 = (v) => Math.round(v * 100) / 100;

// The value box: no decimals when whole, otherwise exactly two; the copy text is the shortest
// decimal form of the same rounded number.
export function tempoText(bpm) {
  const shown = round2(bpm);
  return { text: Number.isInteger(shown) ? String(shown) : shown.toFixed(2), copy: String(shown) };
}

// The unrounded confidence picks the word and the bar's colour; the rounded percentage is shown.
export function confidenceView(confidence) {
  const percent = Math.round(confidence * 100);
  const word = confidence >= CONF_HIGH ? 'High' : confidence >= CONF_MEDIUM ? 'Medium' : 'Low';
  const barClass = confidence >= CONF_HIGH ? '' : confidence >= CONF_MEDIUM ? 'mid' : 'low';
  return { percent, barClass, caption: `${word} · ${percent}%` };
}

export function noteLine(det) {
  const parts = [`${det.name} · ${f1(det.duration)} s`];
  if (det.snapped) parts.push(`file length fits exactly ${det.snapped.bars} bars — tempo snapped to the loop`);
  if (det.confidence < CONF_HIGH) parts.push('check the grid against the waveform; ÷2 and ×2 fix octave mistakes');
  if (det.alternatives.length) parts.push(`also plausible: ${det.alternatives.map(String).join(', ')} BPM`);
  return parts.join(' · ');
}

// Where a halving or doubling button leads: whole when it is whole at two decimals, else one
// decimal (toFixed sends an exact tie up: 60.25 reads 60.3).
export function octaveLabel(v) {
  return Number.isInteger(round2(v)) ? String(Math.round(v)) : f1(v);
}

export function octaveButtons(bpm) {
  const half = bpm / 2;
  const double = bpm * 2;
  const halfOk = half >= RESCALE_MIN_BPM;
  const doubleOk = double <= RESCALE_MAX_BPM;
  return {
    half: { text: halfOk ? `÷2 → ${octaveLabel(half)}` : '÷2', enabled: halfOk },
    double: { text: doubleOk ? `×2 → ${octaveLabel(double)}` : '×2', enabled: doubleOk },
  };
}

// The tempo that "Use this BPM" hands to the whole program.
export const appliedBpm = (bpm) => clampBpm(round2(bpm));

// A tempo change by hand, or null when it would leave the program's range.
export function rescaled(bpm, factor) {
  const next = bpm * factor;
  return next < RESCALE_MIN_BPM || next > RESCALE_MAX_BPM ? null : next;
}

// The file position a click on the waveform plays from: never so close to the end that
// nothing would be heard.
export const PREVIEW_TAIL_S = 0.2;
export function clickPosition(x, width, duration) {
  const from = (x / width) * duration;
  return Math.max(0, Math.min(duration - PREVIEW_TAIL_S, from));
}
