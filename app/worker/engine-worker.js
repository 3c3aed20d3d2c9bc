// The tempo detector's side of the page/engine conversation. This text runs either as a
// worker (it answers on its global scope) or, where no worker starts, evaluated on the
// page's thread with `self` (or the receiver) replaced by a plain object that carries
// `postMessage`; it then installs `onmessage` on that object. Either way it compiles the
// engine's WebAssembly once, synchronously, so the first request needs no extra await.
(function (port) {
  'use strict';

  // Filled in with engine.wasm by the page's bundler.
  const ENGINE_WASM_BASE64 = '__ENGINE_WASM_BASE64__';

  // Frames cross into the module's memory in pieces of this many (256 KiB a channel), so the
  // module never holds the whole signal at its original rate; small pieces also keep the
  // memory a fresh instance has to touch for the first time (staging and the resampler's
  // carry-over) small.
  const PIECE = 1 << 16;

  // Offsets of the fields of the module's reply record (little-endian).
  const REPLY = {
    ok: 0, downbeat: 4, bpm: 8, beatOffset: 16, confidence: 24, snappedBeats: 32,
    snappedBars: 36, alternativeCount: 40, errorLength: 44, alternatives: 48, error: 72,
    overview: 76, overviewCount: 80, size: 88,
  };

  let engineModule = null;

  function decodeBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The module needs nothing from its host; should a build ever import a WASI call, it gets
  // an inert stand-in ("not supported") rather than failing to instantiate.
  function importsFor(module) {
    const imports = {};
    for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
      if (kind !== 'function') continue;
      (imports[from] ||= {})[name] = name === 'proc_exit'
        ? (code) => { throw new Error('engine exited with status ' + code); }
        : () => 52;
    }
    return imports;
  }

  // A fresh instance per request: the engine keeps no state between analyses, and the
  // memory of a long file is given back as soon as its answer is out.
  function instantiate() {
    engineModule ||= new WebAssembly.Module(decodeBase64(ENGINE_WASM_BASE64));
    const instance = new WebAssembly.Instance(engineModule, importsFor(engineModule));
    instance.exports._initialize();
    return instance.exports;
  }

  function asSamples(samples) {
    if (samples instanceof Float32Array) return samples;
    return Float32Array.from(samples == null ? [] : samples);
  }

  function readReply(memory, address, withOverview) {
    const view = new DataView(memory.buffer, address, REPLY.size);
    if (!view.getInt32(REPLY.ok, true)) {
      const bytes = new Uint8Array(memory.buffer, view.getUint32(REPLY.error, true),
        view.getUint32(REPLY.errorLength, true));
      return { ok: false, error: new TextDecoder().decode(bytes) };
    }
    const beats = view.getInt32(REPLY.snappedBeats, true);
    const alternatives = [];
    for (let i = 0; i < view.getInt32(REPLY.alternativeCount, true); i++) {
      alternatives.push(view.getFloat64(REPLY.alternatives + 8 * i, true));
    }
    const reply = {
      ok: true,
      result: {
        bpm: view.getFloat64(REPLY.bpm, true),
        beatOffset: view.getFloat64(REPLY.beatOffset, true),
        downbeat: view.getInt32(REPLY.downbeat, true),
        confidence: view.getFloat64(REPLY.confidence, true),
        snapped: beats ? { beats, bars: view.getInt32(REPLY.snappedBars, true) } : null,
        alternatives,
      },
    };
    if (withOverview) {
      // Copied out: the module's memory goes with the instance.
      reply.overview = new Float32Array(memory.buffer, view.getUint32(REPLY.overview, true),
        view.getUint32(REPLY.overviewCount, true)).slice();
    }
    return reply;
  }

  // The request's channels as 32-bit planes of one length: `channels`, the decoded channels
  // as they are, which the engine mixes to mono; or `samples`, a signal already mono.
  function planesOf(request) {
    const planes = Array.isArray(request.channels) ? request.channels.map(asSamples) : [asSamples(request.samples)];
    if (planes.length === 0) throw new Error('File holds no audio');
    if (planes.some((plane) => plane.length !== planes[0].length)) throw new Error('Channels of different lengths');
    return planes;
  }

  // An analysis fed piece by piece: `channels` planes of `frames` frames at `sampleRate`.
  function begin(sampleRate, frames, channels) {
    const engine = instantiate();
    engine.orlenna_begin(Number(sampleRate), frames, channels);
    return { engine, channels };
  }

  // The first `count` frames of each plane.
  function push(run, planes, count) {
    const { engine } = run;
    for (let from = 0; from < count; from += PIECE) {
      const take = Math.min(count, from + PIECE) - from;
      const address = engine.orlenna_staging(take);
      const staging = new Float32Array(engine.memory.buffer, address, take * planes.length);
      planes.forEach((plane, c) => staging.set(plane.subarray(from, from + take), c * take));
      engine.orlenna_push(take);
    }
  }

  function finish(run, duration, overview) {
    return readReply(run.engine.memory, run.engine.orlenna_finish(Number(duration)), overview === true);
  }

  // AnalysisRequest -> EngineReply; with `overview` set, the reply carries the waveform
  // overview of the mono mix as well.
  function analyze(request) {
    const planes = planesOf(request);
    const run = begin(request.sampleRate, planes[0].length, planes.length);
    push(run, planes, planes[0].length);
    return finish(run, request.duration, request.overview);
  }

  function failure(fault) {
    const message = fault && fault.message;
    return { ok: false, error: message ? String(message) : String(fault) };
  }

  // The same analysis as a conversation, for a page that keeps its decoded channels: `begin`
  // { sampleRate, frames, channels }, then `piece` messages (a Float32Array holding the
  // channels' next `frames` frames, plane after plane), each handed back at once for the next
  // piece, then `finish` { duration, overview }, answered with the EngineReply. A fault on the
  // way is kept for that answer.
  let streamed = null; // { engine, channels } | { fault }

  function converse(message) {
    if (message.begin) {
      const { sampleRate, frames, channels } = message.begin;
      try {
        streamed = begin(sampleRate, frames, channels);
      } catch (fault) {
        streamed = { fault };
      }
      return;
    }
    if (message.piece) {
      const { piece, frames } = message;
      if (streamed && !streamed.fault) {
        try {
          const planes = Array.from({ length: streamed.channels }, (_, c) => piece.subarray(c * frames, (c + 1) * frames));
          push(streamed, planes, frames);
        } catch (fault) {
          streamed = { fault };
        }
      }
      port.postMessage({ piece }, [piece.buffer]);
      return;
    }
    const run = streamed;
    streamed = null;
    let reply;
    try {
      if (!run) throw new Error('Analysis failed');
      if (run.fault) throw run.fault;
      reply = finish(run, message.finish.duration, message.finish.overview);
    } catch (fault) {
      reply = failure(fault);
    }
    port.postMessage(reply);
  }

  // A worker hands us an event; the page's own thread may pass the message itself.
  port.onmessage = function (event) {
    const message = event && typeof event === 'object' && 'data' in event ? event.data : event;
    if (message && message.ping) {
      port.postMessage({ ok: true, ping: true });
      return;
    }
    if (message && (message.begin || message.piece || message.finish)) {
      converse(message);
      return;
    }
    let reply;
    try {
      reply = analyze(message || {});
    } catch (fault) {
      reply = failure(fault);
    }
    port.postMessage(reply);
  };
})(typeof self === 'object' && self !== null && self.self !== self ? self : this);
