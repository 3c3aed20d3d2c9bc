// A recording stand-in for the Web Audio context, injected into the page before its script runs.
//
//   import { recordAudio, noAudio, voices, audioLog, setAudioTime } from './audio-recorder.mjs';
//
//   const { page } = await openPage(env.browser, { url: env.url, init: recordAudio() });
//   await page.click('#r-play');
//   const [tick] = await voices(page);   // oscillator → gain → output, one record per voice
//
// recordAudio({ time = 0, state = 'running', sampleRate = 44100, follow = false, stuck = false })
//   Replaces window.AudioContext and window.webkitAudioContext with the recorder. Nothing sounds.
//   `time` is the starting currentTime in seconds; it only moves when the test moves it (below),
//   or, with `follow`, also with the page's performance.now() (so with page.clock.runFor too).
//   `state` 'suspended' makes the context start suspended; resume() is recorded and makes it 'running',
//   unless `stuck`: then it never resumes and its clock stands still (a web view with no output).
//   OfflineAudioContext is left alone, so a test can still render real audio; decodeAudioData
//   really decodes (through an offline context at the recorder's rate), createBuffer makes real buffers.
//   A buffer source's onended fires (on a later task) once stop() is called, or through .end(id).
//   noAudio('absent') also removes OfflineAudioContext.
// noAudio('absent' | 'throws')
//   No audio support at all: both constructors deleted, or present but throwing on `new`.
//
// Node-side helpers: audioLog(page), voices(page), setAudioTime(page, t), clearAudio(page).
//
// In the page:
//   window.__audioLog   the log, plain data (each node by its id, 'destination' for the output):
//     contexts  [{ id, sampleRate }]            one per constructor call
//     resumes   number of resume() calls
//     waves     [{ id, real, imag, disableNormalization }]   from createPeriodicWave
//     nodes     in creation order; every node has { id, kind, at (currentTime when made), connections }
//               'oscillator':    type ('sine', … or 'custom'), wave (a wave id or null),
//                                frequency and detune (params), start, stop (seconds or null)
//               'gain':          gain (param)
//               'buffer-source': buffer ({ duration, length, sampleRate, channels, head } or null;
//                                head: channel 0's first sample when the buffer was given),
//                                start ({ when, offset, duration } or null), stop, playbackRate (param)
//               'filter':        type, frequency, Q, gain (params)   (createBiquadFilter)
//               a param is { value, events: [{ m, v, t, tc? }] }, m the method name:
//               setValueAtTime, linearRampToValueAtTime, exponentialRampToValueAtTime,
//               setTargetAtTime (tc = time constant), cancelScheduledValues (v = null)
//     warnings  console.warn texts that begin with "audio:" (noAudio records these too)
//   window.__audio
//     .time            get/set currentTime (seconds);  .advance(seconds)
//     .voices()        each oscillator connected to a gain connected to the output (a gain
//                      disconnected since no longer counts):
//                      { freq, type, wave, start, stop, envelope (the gain's events), peak }
//     .clear()         forgets nodes, resumes and warnings (contexts and waves stay: they live on)
//     .end(id)         a buffer source finishing by itself: fires its onended
//
// The stand-in throws where the platform throws for the mistakes worth catching: non-finite
// values, an exponential ramp to zero or below, starting a source twice, stopping one never started.

function install(opts) {
  const log = { contexts: [], resumes: 0, waves: [], nodes: [], warnings: [] };
  let base = opts.time ?? 0;
  let origin = null; // read lazily: a test's fake clock may be installed after this script runs
  let running = (opts.state ?? 'running') === 'running';
  const clock = () => {
    if (!opts.follow || !running) return base;
    origin ??= performance.now();
    return base + (performance.now() - origin) / 1000;
  };
  let nextId = 1;
  const objects = new Map();

  const finite = (v, what) => {
    if (typeof v !== 'number' || !Number.isFinite(v)) throw new TypeError(`${what}: non-finite value ${v}`);
    return v;
  };

  function param(value) {
    const rec = { value, events: [] };
    const push = (m, v, t, tc) => {
      const e = { m, v, t };
      if (tc !== undefined) e.tc = tc;
      rec.events.push(e);
    };
    return {
      rec,
      get value() { return rec.value; },
      set value(v) { rec.value = finite(v, 'value'); },
      setValueAtTime(v, t) { push('setValueAtTime', finite(v, 'setValueAtTime'), finite(t, 'setValueAtTime')); return this; },
      linearRampToValueAtTime(v, t) { push('linearRampToValueAtTime', finite(v, 'linearRamp'), finite(t, 'linearRamp')); return this; },
      exponentialRampToValueAtTime(v, t) {
        finite(v, 'exponentialRamp'); finite(t, 'exponentialRamp');
        if (v <= 0) throw new RangeError(`exponentialRampToValueAtTime: value ${v} must be positive`);
        push('exponentialRampToValueAtTime', v, t); return this;
      },
      setTargetAtTime(v, t, tc) { push('setTargetAtTime', finite(v, 'setTarget'), finite(t, 'setTarget'), finite(tc, 'setTarget')); return this; },
      cancelScheduledValues(t) { push('cancelScheduledValues', null, finite(t, 'cancel')); return this; },
      cancelAndHoldAtTime(t) { push('cancelAndHoldAtTime', null, finite(t, 'cancelAndHold')); return this; },
    };
  }

  function node(kind, extra) {
    const rec = { id: `${kind}${nextId++}`, kind, at: clock(), connections: [], ...extra };
    log.nodes.push(rec);
    const obj = {
      rec,
      connect(dest) {
        rec.connections.push(dest?.rec?.id ?? dest?.__id ?? String(dest));
        return dest;
      },
      disconnect() { rec.connections.push('disconnect'); },
    };
    objects.set(rec.id, obj);
    return obj;
  }

  function scheduled(obj) {
    const rec = obj.rec;
    obj.onended = null;
    obj.start = (when = 0, offset, duration) => {
      if (rec.start != null) throw new DOMException('start called twice', 'InvalidStateError');
      finite(when, 'start');
      rec.start = rec.kind === 'buffer-source' ? { when, offset: offset ?? 0, duration: duration ?? null } : when;
    };
    obj.stop = (when = 0) => {
      if (rec.start == null) throw new DOMException('stop before start', 'InvalidStateError');
      rec.stop = finite(when, 'stop');
      if (rec.kind === 'buffer-source') setTimeout(() => obj.onended?.({ target: obj }), 0);
    };
    return obj;
  }

  class RecordingAudioContext {
    constructor() {
      this.__id = 'destination';
      this.destination = { __id: 'destination', maxChannelCount: 2 };
      this.sampleRate = opts.sampleRate ?? 44100;
      this.state = opts.state ?? 'running';
      this.onstatechange = null;
      log.contexts.push({ id: `context${log.contexts.length + 1}`, sampleRate: this.sampleRate });
    }
    get currentTime() { return clock(); }
    resume() {
      log.resumes += 1;
      if (opts.stuck) return new Promise(() => {});
      this.state = 'running';
      running = true;
      return Promise.resolve();
    }
    suspend() {
      base = clock();
      origin = null;
      running = false;
      this.state = 'suspended';
      return Promise.resolve();
    }
    close() { this.state = 'closed'; return Promise.resolve(); }
    createOscillator() {
      const obj = scheduled(node('oscillator', { type: 'sine', wave: null, start: null, stop: null }));
      const frequency = param(440);
      const detune = param(0);
      obj.rec.frequency = frequency.rec;
      obj.rec.detune = detune.rec;
      obj.frequency = frequency;
      obj.detune = detune;
      Object.defineProperty(obj, 'type', {
        get: () => obj.rec.type,
        set: (t) => {
          if (t === 'custom') throw new DOMException('set a periodic wave instead', 'InvalidStateError');
          obj.rec.type = t;
          obj.rec.wave = null;
        },
      });
      obj.setPeriodicWave = (wave) => {
        if (!wave?.__waveId) throw new TypeError('setPeriodicWave: not a periodic wave');
        obj.rec.type = 'custom';
        obj.rec.wave = wave.__waveId;
      };
      return obj;
    }
    createGain() {
      const obj = node('gain', {});
      const gain = param(1);
      obj.rec.gain = gain.rec;
      obj.gain = gain;
      return obj;
    }
    createBiquadFilter() {
      const obj = node('filter', { type: 'lowpass' });
      for (const [name, v] of [['frequency', 350], ['Q', 1], ['gain', 0], ['detune', 0]]) {
        const p = param(v);
        obj.rec[name] = p.rec;
        obj[name] = p;
      }
      Object.defineProperty(obj, 'type', { get: () => obj.rec.type, set: (t) => { obj.rec.type = t; } });
      return obj;
    }
    createBufferSource() {
      const obj = scheduled(node('buffer-source', { buffer: null, start: null, stop: null, loop: false }));
      const rate = param(1);
      obj.rec.playbackRate = rate.rec;
      obj.playbackRate = rate;
      let buffer = null;
      Object.defineProperty(obj, 'buffer', {
        get: () => buffer,
        set: (b) => {
          buffer = b;
          obj.rec.buffer = b && {
            duration: b.duration, length: b.length, sampleRate: b.sampleRate, channels: b.numberOfChannels,
            head: b.length ? b.getChannelData(0)[0] : null, // what the buffer held when it was given
          };
        },
      });
      Object.defineProperty(obj, 'loop', { get: () => obj.rec.loop, set: (v) => { obj.rec.loop = !!v; } });
      return obj;
    }
    createPeriodicWave(real, imag, constraints = {}) {
      const re = Array.from(real);
      const im = Array.from(imag);
      if (re.length !== im.length || re.length < 2) throw new DOMException('periodic wave: bad coefficient lengths', 'IndexSizeError');
      const id = `wave${log.waves.length + 1}`;
      log.waves.push({ id, real: re, imag: im, disableNormalization: !!constraints.disableNormalization });
      return { __waveId: id };
    }
    createBuffer(channels, length, sampleRate) {
      return new AudioBuffer({ numberOfChannels: channels, length, sampleRate });
    }
    // Real decoding, done by an offline context at this context's rate.
    decodeAudioData(data, ok, fail) {
      const p = new OfflineAudioContext(1, 1, this.sampleRate).decodeAudioData(data);
      // Chain only for callers that passed callbacks: a bare chain would leave an unhandled copy of
      // every refusal behind, which the page would report as an error of its own.
      if (ok || fail) p.then(ok, fail);
      return p;
    }
  }

  const warn = console.warn.bind(console);
  console.warn = (...args) => {
    const text = args.map((a) => (a instanceof Error ? `${a.name}: ${a.message}` : String(a))).join(' ');
    if (text.startsWith('audio:')) log.warnings.push(text);
    warn(...args);
  };

  const envelopeOf = (id) => log.nodes.find((n) => n.id === id)?.gain?.events ?? null;
  window.__audioLog = log;
  window.__audio = {
    log,
    get time() { return clock(); },
    set time(t) { base += t - clock(); },
    advance(dt) { base += dt; return clock(); },
    clear() { log.nodes = []; log.resumes = 0; log.warnings = []; },
    end(id) { objects.get(id)?.onended?.({ target: objects.get(id) }); },
    voices() {
      const byId = new Map(log.nodes.map((n) => [n.id, n]));
      const out = [];
      for (const osc of log.nodes) {
        if (osc.kind !== 'oscillator') continue;
        const live = (n) => n.connections.slice(n.connections.lastIndexOf('disconnect') + 1);
        const gain = live(osc).map((id) => byId.get(id)).find((n) => n?.kind === 'gain' && live(n).includes('destination'));
        if (!gain) continue;
        const envelope = envelopeOf(gain.id);
        const levels = envelope.map((e) => e.v).filter((v) => typeof v === 'number');
        out.push({
          freq: osc.frequency.events.find((e) => e.m === 'setValueAtTime')?.v ?? osc.frequency.value,
          type: osc.type, wave: osc.wave, start: osc.start, stop: osc.stop,
          envelope, peak: levels.length ? Math.max(...levels) : gain.gain.value,
        });
      }
      return out;
    },
  };
  window.AudioContext = RecordingAudioContext;
  window.webkitAudioContext = RecordingAudioContext;
}

function withoutAudio(mode) {
  if (mode === 'throws') {
    const Refusing = function AudioContext() { throw new DOMException('audio is not available', 'NotSupportedError'); };
    window.AudioContext = Refusing;
    window.webkitAudioContext = Refusing;
  } else {
    delete window.AudioContext;
    delete window.webkitAudioContext;
    delete window.OfflineAudioContext;
  }
  const log = { warnings: [] };
  const warn = console.warn.bind(console);
  console.warn = (...args) => {
    const text = args.map((a) => (a instanceof Error ? `${a.name}: ${a.message}` : String(a))).join(' ');
    if (text.startsWith('audio:')) log.warnings.push(text);
    warn(...args);
  };
  window.__audioLog = log;
}

// Init scripts for openPage(..., { init }).
export const recordAudio = (opts = {}) => `(${install})(${JSON.stringify(opts)});`;
export const noAudio = (mode = 'absent') => `(${withoutAudio})(${JSON.stringify(mode)});`;

// Node-side readers.
export const audioLog = (page) => page.evaluate(() => window.__audioLog);
export const voices = (page) => page.evaluate(() => window.__audio.voices());
export const setAudioTime = (page, t) => page.evaluate((x) => { window.__audio.time = x; }, t);
export const clearAudio = (page) => page.evaluate(() => window.__audio.clear());
