// Runs the engine's worker script under node, the way the page's same-thread fallback does:
// the script text, with engine.wasm filled in, evaluated with `self` replaced by a plain
// object. Used by the tests and the benchmarks.
import { readFileSync } from 'node:fs';

export const WASM_TOKEN = '__ENGINE_WASM_BASE64__';
const WORKER_URL = new URL('./engine-worker.js', import.meta.url);

// The worker script as the page carries it, with the module's bytes inlined.
export function engineScript(wasmBytes) {
  const text = readFileSync(WORKER_URL, 'utf8');
  if (!text.includes(WASM_TOKEN)) throw new Error('engine-worker.js has lost its ' + WASM_TOKEN + ' token');
  return text.replace(WASM_TOKEN, () => Buffer.from(wasmBytes).toString('base64'));
}

// An engine whose `send(message)` returns the replies the script posted while handling it.
export function loadEngine(wasmPath) {
  const replies = [];
  const port = { onmessage: null, postMessage: (reply) => replies.push(reply) };
  new Function('self', engineScript(readFileSync(wasmPath)))(port);
  if (typeof port.onmessage !== 'function') throw new Error('the engine installed no message handler');
  return {
    send(message) {
      replies.length = 0;
      port.onmessage({ data: message });
      return replies.splice(0);
    },
    // An AnalysisRequest in, its one EngineReply out.
    analyze(request) {
      const out = this.send(request);
      if (out.length !== 1) throw new Error('expected one reply, got ' + out.length);
      return out[0];
    },
  };
}
