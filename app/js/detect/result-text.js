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

// The engine measures the tempo on the envelope of at most the loudest 300 s, at 22050 Hz in hops
// of 256 samples: over that many frames the grid cannot move by less than one frame, so a tempo is
// only known to within itself divided by their number.
const ANALYSED_MAX_S = 300;
const ENVELOPE_FRAMES_PER_S = 22050 / 256;
const ROUND_TO = [1, 0.5, 0.1];

// A halved or doubled tempo rounded as the engine rounds its answer: to the coarsest whole, half or
// tenth value within the measurement's resolution, so that 89.99 and 240.01 read 90 and 240 where
// the measurement cannot tell them apart.
export function roundedTempo(bpm, duration) {
  const resolution = bpm / (Math.min(duration, ANALYSED_MAX_S) * ENVELOPE_FRAMES_PER_S);
  for (const step of ROUND_TO) {
    // Three decimals turn 1201 × 0.1 = 120.10000000000001 into 120.1.
    const nice = Math.round(Math.round(bpm / step) * step * 1000) / 1000;
    if (Math.abs(nice - bpm) <= resolution) return nice;
  }
  return bpm;
}

// A tempo change by hand, rounded, or null when it would leave the program's range.
export function rescaled(bpm, factor, duration) {
  const next = roundedTempo(bpm * factor, duration);
  return next < RESCALE_MIN_BPM || next > RESCALE_MAX_BPM ? null : next;
}

export function octaveButtons(bpm, duration) {
  const half = rescaled(bpm, 0.5, duration);
  const double = rescaled(bpm, 2, duration);
  return {
    half: { text: half !== null ? `÷2 → ${octaveLabel(half)}` : '÷2', enabled: half !== null },
    double: { text: double !== null ? `×2 → ${octaveLabel(double)}` : '×2', enabled: double !== null },
  };
}

// The tempo that "Use this BPM" hands to the whole program.
export const appliedBpm = (bpm) => clampBpm(round2(bpm));

// The file position a click on the waveform plays from: never so close to the end that
// nothing would be heard.
export const PREVIEW_TAIL_S = 0.2;
export const playablePosition = (t, duration) => Math.max(0, Math.min(duration - PREVIEW_TAIL_S, t));
export const clickPosition = (x, width, duration) => playablePosition((x / width) * duration, duration);
