// The worker script's side of the page/engine messages, evaluated under node the ways the
// page evaluates it: as a worker's global scope, and on the page's own thread with `self`
// or the receiver replaced by a plain object.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { engineScript, loadEngine } from '../../app/worker/load-worker.mjs';

const wasmPath = process.env.ORLENNA_ENGINE_WASM;
const script = () => engineScript(readFileSync(wasmPath));

// Four seconds of clicks at 120 BPM, 44.1 kHz: something the engine finds a tempo in.
function clicks() {
  const rate = 44100;
  const x = new Float32Array(rate * 4);
  for (let beat = 0.1; beat < 4; beat += 0.5) {
    const at = Math.floor(beat * rate);
    for (let i = 0; i < 400; i++) x[at + i] = Math.sin(i * 0.7) * Math.exp(-i / 80);
  }
  return { samples: x, sampleRate: rate, duration: 4 };
}

// How a page (or a worker) may run the script: which object ends up with the handler.
const evaluations = [
  {
    how: 'as a worker: its global scope is both `self` and the receiver',
    run(text) {
      const scope = { postMessage: (r) => scope.replies.push(r), replies: [] };
      scope.self = scope;
      new Function('self', text).call(scope, scope);
      return scope;
    },
  },
  {
    how: 'on the page thread with `self` replaced by a plain object',
    run(text) {
      const port = { postMessage: (r) => port.replies.push(r), replies: [] };
      const page = { name: 'page' };
      page.self = page;
      new Function('self', text).call(page, port);
      assert.equal(page.onmessage, undefined, 'the page itself must not get a handler');
      return port;
    },
  },
  {
    how: 'on the page thread with the receiver replaced by a plain object',
    run(text) {
      const port = { postMessage: (r) => port.replies.push(r), replies: [] };
      const page = { name: 'page' };
      page.self = page;
      new Function('self', text).call(port, page);
      assert.equal(page.onmessage, undefined, 'the page itself must not get a handler');
      return port;
    },
  },
];

for (const { how, run } of evaluations) {
  test(`answers a ping and a request ${how}`, () => {
    const port = run(script());
    assert.equal(typeof port.onmessage, 'function');
    port.onmessage({ data: { ping: true } });
    port.onmessage({ data: clicks() });
    assert.equal(port.replies.length, 2);
    assert.deepEqual(port.replies[0], { ok: true, ping: true });
    assert.equal(port.replies[1].ok, true, JSON.stringify(port.replies[1]));
  });
}

test('a reply carries exactly the result fields, whatever form the request takes', () => {
  const engine = loadEngine(wasmPath);
  const request = clicks();
  const reply = engine.analyze(request);
  assert.equal(reply.ok, true, JSON.stringify(reply));
  assert.deepEqual(Object.keys(reply), ['ok', 'result']);
  assert.deepEqual(Object.keys(reply.result).sort(),
    ['alternatives', 'beatOffset', 'bpm', 'confidence', 'downbeat', 'snapped']);
  assert.ok(Number.isInteger(reply.result.downbeat));
  assert.ok(reply.result.snapped === null || Object.keys(reply.result.snapped).join() === 'beats,bars');
  // The message itself instead of an event, and a plain array instead of 32-bit floats.
  assert.deepEqual(engine.send(request), [reply]);
  assert.deepEqual(engine.analyze({ ...request, samples: Array.from(request.samples) }), reply);
});

test('failures come back as messages, and leave nothing behind for the next request', () => {
  const engine = loadEngine(wasmPath);
  const good = engine.analyze(clicks());
  const cases = [
    [{ samples: new Float32Array(1000), sampleRate: 44100, duration: 1 }, 'File is too short to detect a tempo'],
    [{ samples: new Float32Array(44100 * 3), sampleRate: 44100, duration: 3 }, 'No rhythmic content found in this file'],
    [{ samples: new Float32Array(44100 * 3), sampleRate: 0, duration: 3 }, 'Unsupported sample rate'],
    [{}, 'Unsupported sample rate'],
    [null, 'Unsupported sample rate'],
    // Unexpected faults: their message, or their text form when they have none.
    [{ get samples() { throw new RangeError('boom'); } }, 'boom'],
    [{ get samples() { throw 'plain text'; } }, 'plain text'],
    [{ get samples() { throw { toString: () => 'no message' }; } }, 'no message'],
  ];
  for (const [request, error] of cases) {
    assert.deepEqual(engine.analyze(request), { ok: false, error }, error);
  }
  assert.deepEqual(engine.analyze(clicks()), good);
});
