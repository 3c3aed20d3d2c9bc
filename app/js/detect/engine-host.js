// Runs the tempo engine: on a worker started from the script text the page carries, or on the
// page's own thread where no worker will start. Also owns the run counter that lets a newer
// file supersede an analysis in progress.

// A worker that has not answered its ping by then is taken for one that never will.
export const PING_TIMEOUT_MS = 3000;

export let detEngine = null; // the ready engine, { run(request) → reply, worker? }, or null
export let detRun = 0; // number of the current run; every cancellation adds one
let detPending = null; // the reject operation of the request in flight on the worker
let starting = null; // the engine being started: { worker, abandon() }
let inline = null; // the same-thread engine, once made: it stays for the page's life

// The engine's script, carried in the page as a block the web view does not execute.
export function workerSource() {
  return document.getElementById('bpm-worker')?.textContent ?? '';
}

// A failure reply carries the engine's own message; one without a message reads as an
// unsupported file further up.
const replyFailure = (reply) => new Error((reply && reply.error) || '');
const ANALYSIS_FAILED = 'Analysis failed';

// A decoded file goes to the worker in pieces of this many frames, and this many pieces are in
// flight: a few small buffers travel back and forth, so the page never allocates a copy of the
// file (on a busy machine fresh memory costs far more than copying into memory in use), its
// thread only ever copies one piece at a time, and the worker always has the next one waiting.
export const HANDOVER_FRAMES = 1 << 18;
const HANDOVER_PIECES = 4;

// Starts handing `channels` over; returns the operation that refills a piece the worker gave
// back and sends it, or, once every frame is sent, sends the request for the answer. `progress`
// hears the share of the frames sent so far.
function handOver(worker, { channels, sampleRate, duration, overview }, progress) {
  const frames = channels.length ? channels[0].length : 0;
  let from = 0;
  let asked = false;
  const send = (piece) => {
    if (from >= frames) {
      if (!asked) worker.postMessage({ finish: { duration, overview } });
      asked = true;
      return;
    }
    const count = Math.min(HANDOVER_FRAMES, frames - from);
    channels.forEach((channel, c) => piece.set(channel.subarray(from, from + count), c * count));
    worker.postMessage({ piece, frames: count }, [piece.buffer]);
    from += count;
    progress?.(from / frames);
  };
  worker.postMessage({ begin: { sampleRate, frames, channels: channels.length } });
  for (let i = 0; i < HANDOVER_PIECES; i++) send(new Float32Array(HANDOVER_FRAMES * channels.length));
  return send;
}

// A worker handles one message at a time: the reply that comes back, other than a piece given
// back, is the answer to the one request in flight. `{ channels, sampleRate, duration,
// overview }` hands over the decoded channels, which stay the page's, and tells `progress` how
// much has gone; `{ samples, sampleRate, duration }` moves the memory of a mono signal to the
// worker.
function workerEngine(worker) {
  return {
    worker,
    run(payload, progress) {
      return new Promise((resolve, reject) => {
        let refill = null;
        detPending = reject;
        worker.onmessage = (event) => {
          const reply = event.data;
          if (reply && reply.piece) {
            refill?.(reply.piece);
            return;
          }
          detPending = null;
          if (reply && reply.ok) resolve(reply);
          else reject(replyFailure(reply));
        };
        worker.onerror = (event) => {
          event.preventDefault?.();
          detPending = null;
          reject(new Error(ANALYSIS_FAILED));
        };
        if (payload.channels) refill = handOver(worker, payload, progress);
        else worker.postMessage(payload, payload.samples instanceof Float32Array ? [payload.samples.buffer] : []);
      });
    },
  };
}

// The same script evaluated here, with a plain object as its global receiver: it installs its
// handler on that object and answers through the object's postMessage.
export function inlineEngine() {
  if (inline) return inline;
  const port = { onmessage: null, postMessage: null };
  let broken = null;
  try {
    new Function('self', workerSource()).call(port, port);
    if (typeof port.onmessage !== 'function') broken = new Error(ANALYSIS_FAILED);
  } catch (fault) {
    broken = fault;
  }
  inline = {
    run(payload) {
      return new Promise((resolve, reject) => {
        if (broken) throw broken;
        port.postMessage = (reply) => {
          if (reply && reply.ok) resolve(reply);
          else reject(replyFailure(reply));
        };
        port.onmessage({ data: payload });
      });
    },
  };
  return inline;
}

// The worker is pinged before any samples go to it: the request hands over the sample memory,
// so finding out afterwards that the worker is dead would mean decoding the file again.
export function ensureEngine() {
  if (detEngine) return Promise.resolve(detEngine);
  if (starting) return starting.promise;
  const attempt = { worker: null };
  starting = attempt;
  attempt.promise = new Promise((resolve) => {
    let settled = false;
    let timer = null;
    const settle = (engine) => {
      if (settled) return false;
      settled = true;
      clearTimeout(timer);
      if (starting === attempt) starting = null;
      resolve(engine);
      return true;
    };
    const fallback = () => {
      if (settled) return;
      try { attempt.worker?.terminate(); } catch { /* already gone */ }
      settle(keep(inlineEngine()));
    };
    // Cancellation while the worker is still starting: it goes, and the waiting run,
    // superseded, ignores the answer.
    attempt.abandon = () => {
      if (settle(null)) {
        try { attempt.worker?.terminate(); } catch { /* already gone */ }
      }
    };
    let worker;
    try {
      const url = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
      try {
        worker = new Worker(url);
      } finally {
        URL.revokeObjectURL(url);
      }
    } catch {
      fallback();
      return;
    }
    attempt.worker = worker;
    timer = setTimeout(fallback, PING_TIMEOUT_MS);
    worker.onerror = (event) => {
      event.preventDefault?.();
      fallback();
    };
    // The first message is the pong; its content does not matter.
    worker.onmessage = () => {
      if (!settled) settle(keep(workerEngine(worker)));
    };
    worker.postMessage({ ping: true });
  });
  return attempt.promise;
}

function keep(engine) {
  detEngine = engine;
  return engine;
}

// A newer file supersedes the current run. Ignoring the stale answer would not be enough: the
// worker takes one message at a time, so the new request would queue behind the old analysis.
export function cancelDetection() {
  detRun += 1;
  if (detPending) {
    const reject = detPending;
    detPending = null;
    reject(new Error('superseded'));
  }
  if (starting) {
    starting.abandon();
    starting = null;
  }
  if (detEngine && detEngine.worker) {
    try { detEngine.worker.terminate(); } catch { /* already gone */ }
    detEngine = null;
  }
}
