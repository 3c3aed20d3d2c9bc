// Tap tempo as a pure function of tap times (ms on a monotonic clock). DOM-free.
import { clampBpm } from '../music.js';

// A longer pause than this starts a new series; 2500 ms is a 24 BPM beat.
export const TAP_PAUSE_MS = 2500;
// Only the last nine taps (eight intervals) count, so the tempo follows a change quickly.
const TAPS_USED = 9;

// Adds one tap at `nowMs` to a series. Returns the series to keep, whether this tap started it,
// and the tempo it gives (null until the second tap).
export function addTap(taps, nowMs) {
  const last = taps[taps.length - 1];
  const series = taps.length && nowMs - last > TAP_PAUSE_MS ? [nowMs] : [...taps.slice(1 - TAPS_USED), nowMs];
  if (series.length < 2) return { taps: series, started: true, bpm: null };
  let sum = 0;
  for (let i = 1; i < series.length; i++) sum += series[i] - series[i - 1];
  const avgMs = sum / (series.length - 1);
  return { taps: series, started: false, bpm: clampBpm(Math.round(60000 / avgMs)) };
}
