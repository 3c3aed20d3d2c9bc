// analyze on a 300 s, 44.1 kHz signal: engine.wasm in node against the native build, in
// CPU seconds of the process (node's include its compiler and garbage-collector threads).
//  - warm: one instance of the module analyses the signal again and again through the C
//    interface the worker script uses, after two untimed runs. Like the native figure (best
//    of three in one process), it leaves out the first use of fresh memory and the
//    compiler's start-up, and measures the engine's code. Native and wasm take turns (three
//    rounds of three) and each keeps its best.
//  - first request: the worker script as the page runs it for each file (module compiled
//    from the script's base64, a fresh instance), one request; best of three processes, in
//    CPU seconds and on the clock (the optimising compiler runs on other threads).
//   node bench/wasm_speed.mjs build/tests/engine/wasm_speed_native build/engine/wasm/engine.wasm
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadEngine } from '../app/worker/load-worker.mjs';

const PIECE = 1 << 16;  // as the worker script

function cpuSeconds(work) {
  const start = process.cpuUsage();
  const value = work();
  const used = process.cpuUsage(start);
  return { seconds: (used.user + used.system) / 1e6, value };
}

function readSignal(path) {
  const bytes = readFileSync(path);
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
}

// The worker script's request, on an instance kept between calls; returns the tempo.
function analyzeOn(engine, signal, rate, duration) {
  engine.orlenna_begin(rate, signal.length);
  for (let from = 0; from < signal.length; from += PIECE) {
    const piece = signal.subarray(from, Math.min(signal.length, from + PIECE));
    const address = engine.orlenna_staging(piece.length);
    new Float32Array(engine.memory.buffer, address, piece.length).set(piece);
    engine.orlenna_push(piece.length);
  }
  const reply = engine.orlenna_finish(duration);
  const view = new DataView(engine.memory.buffer, reply, 16);
  return view.getInt32(0, true) ? view.getFloat64(8, true) : NaN;
}

// Child mode: one first request through the worker script, printed as JSON.
if (process.argv[2] === '--first-request') {
  const [, , , wasmPath, signalPath, rate, duration] = process.argv;
  const signal = readSignal(signalPath);
  const started = performance.now();
  const run = cpuSeconds(() => {
    const engine = loadEngine(wasmPath);
    return engine.analyze({ samples: signal, sampleRate: Number(rate), duration: Number(duration) });
  });
  const wall = (performance.now() - started) / 1000;
  console.log(JSON.stringify({ seconds: run.seconds, wall, bpm: run.value.ok ? run.value.result.bpm : NaN }));
  process.exit(0);
}

const [nativeBench, wasmPath] = process.argv.slice(2);
if (!nativeBench || !wasmPath) {
  console.error('usage: node bench/wasm_speed.mjs <wasm_speed_native> <engine.wasm>');
  process.exit(2);
}

const dir = mkdtempSync(join(tmpdir(), 'orlenna-wasm-speed-'));
try {
  const signalPath = join(dir, 'signal.f32');
  let native = JSON.parse(execFileSync(nativeBench, [signalPath], { encoding: 'utf8' }));
  const signal = readSignal(signalPath);

  const module = new WebAssembly.Module(readFileSync(wasmPath));
  const engine = new WebAssembly.Instance(module, {}).exports;
  engine._initialize();
  for (let run = 0; run < 2; run++) analyzeOn(engine, signal, native.sampleRate, native.duration);
  // The machine's speed drifts on a shared host, so native and wasm take turns, and each
  // keeps its best.
  let warm = Infinity;
  let bpm = NaN;
  for (let round = 0; round < 3; round++) {
    if (round > 0) {
      const again = JSON.parse(execFileSync(nativeBench, [signalPath], { encoding: 'utf8' }));
      if (again.seconds < native.seconds) native = again;
    }
    for (let run = 0; run < 3; run++) {
      const timed = cpuSeconds(() => analyzeOn(engine, signal, native.sampleRate, native.duration));
      bpm = timed.value;
      warm = Math.min(warm, timed.seconds);
    }
  }

  let first = Infinity;
  let firstWall = Infinity;
  const self = fileURLToPath(import.meta.url);
  for (let run = 0; run < 3; run++) {
    const out = JSON.parse(execFileSync(process.execPath, [self, '--first-request', wasmPath, signalPath,
      String(native.sampleRate), String(native.duration)], { encoding: 'utf8' }));
    if (out.bpm !== native.bpm) bpm = NaN;
    first = Math.min(first, out.seconds);
    firstWall = Math.min(firstWall, out.wall);
  }

  const ratio = (s) => (s / native.seconds).toFixed(2);
  console.log(`native ${native.seconds.toFixed(3)} CPU s; wasm warm ${warm.toFixed(3)} CPU s, ratio ${ratio(warm)} (target within 1.5); ` +
    `first request of a fresh worker script ${first.toFixed(3)} CPU s, ratio ${ratio(first)}, ` +
    `${firstWall.toFixed(3)} s on the clock (node compiles on other threads meanwhile) ` +
    `(native's first run in its process ${native.first.toFixed(3)} CPU s); ` +
    `tempo ${native.bpm} everywhere: ${bpm === native.bpm ? 'yes' : 'NO'}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
