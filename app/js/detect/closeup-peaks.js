// A detected file's waveform at a fine resolution, for the close-up of the beats: peaks of short
// bins, filled from whatever audio of the file the page gets (the preview's windows, or windows
// fetched for the close-up itself), kept in blocks of which only the latest few hundred stay, so
// that hours of audio never fill the memory. DOM-free.

export const BINS_PER_S = 200;
const BLOCK_BINS = 1000; // 5 s a block
export const MAX_BLOCKS = 720; // an hour of bins, under 3 MB; the least recently filled go first

export const peakStore = () => new Map(); // block number → Float32Array of bin peaks, NaN unknown

function blockOf(store, n, create) {
  let block = store.get(n);
  if (block) {
    store.delete(n); // moved to the newest end
    store.set(n, block);
    return block;
  }
  if (!create) return null;
  block = new Float32Array(BLOCK_BINS).fill(NaN);
  store.set(n, block);
  if (store.size > MAX_BLOCKS) store.delete(store.keys().next().value);
  return block;
}

// Adds frames [first, first + length) at `rate`, one Float32Array per channel, as the peaks of
// their mix. A bin cut by the window's edge keeps the larger of what it had and what is added,
// so a bin filled in two parts ends up right.
export function addPeaks(store, first, channels, rate) {
  const frames = channels[0]?.length ?? 0;
  const binFrames = rate / BINS_PER_S;
  const scale = 1 / channels.length;
  for (let i = 0; i < frames;) {
    const bin = Math.floor((first + i) / binFrames);
    const end = Math.min(frames, Math.max(i + 1, Math.ceil((bin + 1) * binFrames) - first));
    let peak = 0;
    for (let j = i; j < end; j++) {
      let sum = 0;
      for (const channel of channels) sum += channel[j];
      const v = Math.abs(sum * scale);
      if (v > peak) peak = v;
    }
    const block = blockOf(store, Math.floor(bin / BLOCK_BINS), true);
    const at = bin % BLOCK_BINS;
    block[at] = Number.isNaN(block[at]) ? peak : Math.max(block[at], peak);
    i = end;
  }
}

function binPeak(store, bin) {
  if (bin < 0) return NaN;
  const block = store.get(Math.floor(bin / BLOCK_BINS));
  return block ? block[bin % BLOCK_BINS] : NaN;
}

// The peak of each of `columns` equal stretches of [from, to) seconds: the largest bin it covers,
// NaN where none of them is known yet.
export function columnPeaks(store, from, to, columns) {
  const out = new Float32Array(columns).fill(NaN);
  const binsPerColumn = ((to - from) * BINS_PER_S) / columns;
  for (let c = 0; c < columns; c++) {
    const a = Math.floor(from * BINS_PER_S + c * binsPerColumn);
    const b = Math.max(a + 1, Math.floor(from * BINS_PER_S + (c + 1) * binsPerColumn));
    for (let bin = a; bin < b; bin++) {
      const v = binPeak(store, bin);
      if (!Number.isNaN(v) && !(v <= out[c])) out[c] = v;
    }
  }
  return out;
}

// The first stretch of [from, to) seconds with no bin known, [start, end] in seconds, or null
// when everything there is known.
export function unknownSpan(store, from, to) {
  const a = Math.max(0, Math.floor(from * BINS_PER_S));
  const b = Math.ceil(to * BINS_PER_S);
  let start = -1;
  for (let bin = a; bin < b; bin++) {
    const known = !Number.isNaN(binPeak(store, bin));
    if (!known && start < 0) start = bin;
    if (known && start >= 0) return [start / BINS_PER_S, bin / BINS_PER_S];
  }
  return start < 0 ? null : [start / BINS_PER_S, b / BINS_PER_S];
}
