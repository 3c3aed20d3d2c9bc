// analyze on a 300 s, 44.1 kHz signal: engine.wasm in node (through the worker script, as
// the page runs it) against the native build. Best of three each (the wasm after one warm-up
// run), in CPU seconds of the process (node's include its compiler and garbage-collector
// threads).
//   node bench/wasm_speed.mjs build/tests/engine/wasm_speed_native build/engine/wasm/engine.wasm
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { loadEngine } from '../app/engine/load-engine.mjs';

const [nativeBench, wasmPath] = process.argv.slice(2);
if (!nativeBench || !wasmPath) {
  console.error('usage: node bench/wasm_speed.mjs <wasm_speed_native> <engine.wasm>');
  process.exit(2);
}

const dir = mkdtempSync(join(tmpdir(), 'orlenna-wasm-speed-'));
try {
  const signalPath = join(dir, 'signal.f32');
  const native = JSON.parse(execFileSync(nativeBench, [signalPath], { encoding: 'utf8' }));
  const bytes = readFileSync(signalPath);
  const signal = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);

  const engine = loadEngine(wasmPath);
  // One untimed run first: V8 starts the module on its baseline compiler and optimises the
  // hot functions in the background while they run, and a call already under way stays on
  // the baseline code. The native figure has no such start-up in it, and neither does a
  // page's second analysis in the same worker.
  engine.analyze({ samples: signal.slice(), sampleRate: native.sampleRate, duration: native.duration });
  let best = Infinity;
  let reply;
  for (let run = 0; run < 3; run++) {
    // The page hands over a fresh array each time; copying it is the page's cost, not ours.
    const samples = signal.slice();
    const start = process.cpuUsage();
    reply = engine.analyze({ samples, sampleRate: native.sampleRate, duration: native.duration });
    const used = process.cpuUsage(start);
    best = Math.min(best, (used.user + used.system) / 1e6);
  }
  const same = reply.ok && reply.result.bpm === native.bpm;
  console.log(`native ${native.seconds.toFixed(3)} CPU s, wasm ${best.toFixed(3)} CPU s, ratio ${(best / native.seconds).toFixed(2)}` +
    ` (target within 1.5); tempo ${native.bpm} both: ${same ? 'yes' : 'NO: ' + JSON.stringify(reply)}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
