// engine.wasm, run through the worker script as the page runs it, answers every generated
// signal exactly as the native engine does. A differing figure is named with both values,
// their difference and its size in units of the last place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadEngine } from '../../app/worker/load-worker.mjs';

const wasmPath = process.env.ORLENNA_ENGINE_WASM;
const casesDir = process.env.ORLENNA_PARITY_DIR;

function ulps(a, b) {
  const view = new DataView(new ArrayBuffer(16));
  view.setFloat64(0, a);
  view.setFloat64(8, b);
  return Number(view.getBigInt64(0) - view.getBigInt64(8));
}

// Every leaf where the two replies differ, as "path: native X, wasm Y (...)".
function differences(native, wasm, path = 'reply') {
  if (typeof native === 'number' && typeof wasm === 'number') {
    if (Object.is(native, wasm)) return [];
    return [`${path}: native ${native}, wasm ${wasm} (differs by ${wasm - native}, ${ulps(wasm, native)} ulp)`];
  }
  if (native && wasm && typeof native === 'object' && typeof wasm === 'object') {
    const keys = new Set([...Object.keys(native), ...Object.keys(wasm)]);
    return [...keys].flatMap((k) => differences(native[k], wasm[k], `${path}.${k}`));
  }
  return Object.is(native, wasm) ? [] : [`${path}: native ${JSON.stringify(native)}, wasm ${JSON.stringify(wasm)}`];
}

test('engine.wasm gives the native answer, bit for bit, on every generated signal', () => {
  assert.ok(wasmPath && casesDir, 'ORLENNA_ENGINE_WASM and ORLENNA_PARITY_DIR must be set');
  const engine = loadEngine(wasmPath);
  const cases = JSON.parse(readFileSync(join(casesDir, 'cases.json'), 'utf8'));
  assert.ok(cases.length > 0);
  const report = [];
  for (const c of cases) {
    const bytes = readFileSync(join(casesDir, c.file));
    const samples = new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    const reply = engine.analyze({ samples, sampleRate: c.sampleRate, duration: c.duration });
    report.push(...differences(c.native, reply).map((d) => `${c.name}: ${d}`));
  }
  assert.deepEqual(report, []);
  // The table must reach both outcomes, or it proves little.
  assert.ok(cases.some((c) => c.native.ok) && cases.some((c) => !c.native.ok));
});
