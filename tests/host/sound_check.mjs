// What a recording of the program's output holds: 32-bit float mono at 44.1 kHz in, JSON out:
//   { seconds, peak, onsets: [s…], lastSound }
// An onset is where the level first rises above `threshold` after `gap` seconds below it;
// lastSound is the time of the last sample above it (null in silence).
// usage: node sound_check.mjs FILE [THRESHOLD] [GAP]
import { readFileSync } from 'node:fs';

const [file, threshold = '0.05', gap = '0.2'] = process.argv.slice(2);
const bytes = readFileSync(file);
const x = new Float32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 4));
const rate = 44100;
const level = Number(threshold);
const quiet = Number(gap) * rate;
let peak = 0;
let last = -Infinity;
const onsets = [];
for (let i = 0; i < x.length; i++) {
  const v = Math.abs(x[i]);
  if (v > peak) peak = v;
  if (v > level) {
    if (i - last > quiet) onsets.push(i / rate);
    last = i;
  }
}
console.log(JSON.stringify({
  seconds: x.length / rate, peak, onsets, lastSound: Number.isFinite(last) ? last / rate : null,
}));
