// Click to sound in the desktop program: clicks a point of its window while the sound server's
// output is recorded, and reports how long after each click the first sound came. Run by
// bench/preview_latency.sh inside its display and sound server.
//
//   node bench/click_to_sound.mjs WINDOW X Y [RUNS] [PAUSE_S] [APPROACH_MS]
//
// One recording runs through all the runs. Each run clicks at X Y (window pixels), waits, clicks
// again (a Preview button stops), and rests PAUSE_S seconds (default 6: long enough for the
// program's audio to go idle, so every run starts from idle, as a user's first click after reading
// a result does). With APPROACH_MS the pointer comes onto X Y that long before the click, from
// 400 px above it where it rests between runs, as a hand moves to a button; without, it jumps and
// clicks at once. Prints each run's milliseconds and their median.
import { spawn, execFileSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { writeFileSync } from 'node:fs';

const [window, x, y, runs = '10', pause = '6', approach = '0'] = process.argv.slice(2);
const RATE = 44100;
const LEVEL = 0.05; // anything above this is sound
const PLAY_MS = 1500;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const xdotool = (...args) => execFileSync('xdotool', args);
const click = () => xdotool('mousemove', '--window', window, x, y, 'click', '1');
const away = () => xdotool('mousemove', '--window', window, x, String(Number(y) - 400));

// The wall time of sample i is start + i / RATE, where start is the earliest time consistent
// with when each piece of the recording arrived.
const recorder = spawn('parec', ['--device=out.monitor', '--format=float32le', `--rate=${RATE}`, '--channels=1', '--raw', '--latency-msec=5']);
const pieces = [];
let samples = 0;
let start = Infinity;
recorder.stdout.on('data', (chunk) => {
  pieces.push(chunk);
  samples += chunk.length / 4;
  start = Math.min(start, performance.now() - (samples / RATE) * 1000);
});
while (samples < RATE) await sleep(20);

const clicks = [];
for (let run = 0; run < Number(runs); run++) {
  if (Number(approach) > 0) {
    xdotool('mousemove', '--window', window, x, y);
    await sleep(Number(approach));
  }
  clicks.push(performance.now());
  click();
  await sleep(PLAY_MS);
  click();
  if (Number(approach) > 0) away();
  await sleep(Number(pause) * 1000);
}
recorder.kill();
const all = Buffer.concat(pieces);
// ORLENNA_RECORDING=FILE keeps the recording (32-bit float mono, 44.1 kHz) for a person to hear.
if (process.env.ORLENNA_RECORDING) writeFileSync(process.env.ORLENNA_RECORDING, all);
console.error(`  clicks at ${clicks.map((at) => ((at - start) / 1000).toFixed(3)).join(', ')} s into the recording`);
const recording = new Float32Array(all.buffer, all.byteOffset, Math.floor(all.length / 4));

const results = clicks.map((at) => {
  const from = Math.max(0, Math.floor(((at - start) / 1000) * RATE));
  const to = Math.min(recording.length, from + Math.floor((PLAY_MS / 1000) * RATE));
  for (let i = from; i < to; i++) if (Math.abs(recording[i]) > LEVEL) return start + (i / RATE) * 1000 - at;
  return null;
});
results.forEach((ms, run) => console.error(`  run ${run + 1}: ${ms === null ? 'no sound' : `${ms.toFixed(0)} ms`}`));
const heard = results.filter((ms) => ms !== null).sort((a, b) => a - b);
const middle = heard.length >> 1;
const median = !heard.length ? null : heard.length % 2 ? heard[middle] : (heard[middle - 1] + heard[middle]) / 2;
console.log(JSON.stringify({ runs: results.map((ms) => (ms === null ? null : Math.round(ms))), median: median === null ? null : Math.round(median) }));
