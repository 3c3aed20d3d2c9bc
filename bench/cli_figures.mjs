// orlenna-bpm's cost, decoding included:
//  1. CPU seconds per minute of audio on one core (-j 1) over a set of real-length files
//     (WAV, and FLAC, MP3 and OGG made from them with sox when it is installed);
//  2. peak memory (maximum resident set) on a 60-minute 44.1 kHz stereo WAV.
// Both read from /usr/bin/time; the CPU figures are the best of three runs. The files are
// generated into a temporary folder.
//   node bench/cli_figures.mjs build/orlenna-bpm [--skip-hour]
import { execFileSync, spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [cli, ...flags] = process.argv.slice(2);
if (!cli) {
  console.error('usage: node bench/cli_figures.mjs <orlenna-bpm> [--skip-hour]');
  process.exit(2);
}

// A 16-bit stereo WAV of a kick on every beat and a hat off the beat, written in pieces so
// that an hour of it never sits in memory.
function writeBeat(path, { bpm, minutes, rate = 44100 }) {
  const frames = Math.round(minutes * 60 * rate);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + frames * 4, 4); header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(2, 22);
  header.writeUInt32LE(rate, 24); header.writeUInt32LE(rate * 4, 28); header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34); header.write('data', 36); header.writeUInt32LE(frames * 4, 40);
  const fd = openSync(path, 'w');
  writeSync(fd, header);
  const period = (60 / bpm) * rate;
  let seed = 1;
  const block = Buffer.alloc(65536 * 4);
  for (let from = 0; from < frames; from += 65536) {
    const n = Math.min(65536, frames - from);
    for (let i = 0; i < n; i++) {
      const t = (from + i) % period;
      const off = (from + i + period / 2) % period;
      seed = (seed * 1664525 + 1013904223) >>> 0;
      const kick = t < 0.25 * rate ? Math.sin(2 * Math.PI * 55 * t / rate) * Math.exp(-t / (0.06 * rate)) : 0;
      const hat = off < 0.05 * rate ? ((seed / 2147483648) - 1) * Math.exp(-off / (0.015 * rate)) * 0.3 : 0;
      const v = Math.max(-32768, Math.min(32767, Math.round((0.6 * kick + hat) * 20000)));
      block.writeInt16LE(v, 4 * i);
      block.writeInt16LE(v, 4 * i + 2);
    }
    writeSync(fd, block, 0, n * 4);
  }
  closeSync(fd);
  return minutes;
}

function measureOnce(args) {
  const run = spawnSync('/usr/bin/time', ['-f', '%U %S %M', cli, ...args], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`orlenna-bpm failed: ${run.stderr}`);
  const [user, system, maxKb] = run.stderr.trim().split('\n').pop().split(' ').map(Number);
  return { cpu: user + system, maxMb: maxKb / 1024, out: run.stdout };
}

// Best of `times` runs: on a shared machine a run only ever comes out slower than the work.
function measure(args, times = 3) {
  let best = null;
  for (let i = 0; i < times; i++) {
    const m = measureOnce(args);
    if (!best || m.cpu < best.cpu) best = m;
  }
  return best;
}

const dir = mkdtempSync(join(tmpdir(), 'orlenna-cli-bench-'));
try {
  const set = [
    { bpm: 92, minutes: 3.2 }, { bpm: 124, minutes: 6.5 }, { bpm: 128, minutes: 4.1 },
    { bpm: 140, minutes: 3.7 }, { bpm: 174, minutes: 5.0 }, { bpm: 100, minutes: 2.6, rate: 48000 },
  ];
  const files = [];
  let minutes = 0;
  const haveSox = spawnSync('sox', ['--version']).status === 0;
  set.forEach((spec, i) => {
    const wav = join(dir, `beat-${i}.wav`);
    minutes += writeBeat(wav, spec);
    files.push(wav);
    if (!haveSox) return;
    for (const ext of ['flac', 'mp3', 'ogg']) {
      const coded = join(dir, `beat-${i}.${ext}`);
      execFileSync('sox', [wav, coded]);
      files.push(coded);
      minutes += spec.minutes;
    }
  });
  const all = measure(['-j', '1', ...files]);
  console.log(`${files.length} files, ${minutes.toFixed(1)} min of audio (${haveSox ? 'WAV, FLAC, MP3, OGG' : 'WAV only'}): ` +
    `${all.cpu.toFixed(2)} CPU s, ${(all.cpu / minutes).toFixed(3)} CPU s per minute (target under 0.1)`);
  for (const ext of haveSox ? ['wav', 'flac', 'mp3', 'ogg'] : ['wav']) {
    const some = files.filter((f) => f.endsWith(ext));
    const m = measure(['-j', '1', ...some]);
    const mins = set.reduce((s, spec) => s + spec.minutes, 0);
    console.log(`  ${ext}: ${(m.cpu / mins).toFixed(3)} CPU s per minute`);
  }

  if (!flags.includes('--skip-hour')) {
    const hour = join(dir, 'hour.wav');
    writeBeat(hour, { bpm: 126, minutes: 60 });
    const m = measure([hour], 1);
    console.log(`60-minute 44.1 kHz stereo WAV: peak memory ${m.maxMb.toFixed(0)} MB, ${m.cpu.toFixed(2)} CPU s; ${m.out.trim()}`);
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
