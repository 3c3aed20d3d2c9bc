// The one shared audio context and the synthesised sounds.
//
// Every sound is a set of independent voices: one oscillator into one gain straight into the
// output, scheduled from the audio clock's current time. Nothing is mixed, limited or tracked;
// overlapping voices simply add up. Times are in seconds on the context's clock.

let AC = null;
let chordWave = null; // triads: fundamental with a little second and third harmonic
let tickWave = null; // metronome: fundamental with some second harmonic

const ATTACK_S = 0.008; // rise to the peak
const RELEASE_END_S = 0.04; // the exponential decay ends this long before the voice does…
const SILENT_AT_S = 0.003; // …and the gain reaches silence this long before the oscillator stops
const SILENCE = 0.0001; // exponential ramps cannot start from or reach 0
const TAIL_FLOOR = 0.0004;

const TICK = { dur: 0.09, decayRate: 55 };
const TRIAD = { dur: 1.25, peak: 0.14, decayRate: 2.9, strumS: 0.045 };
const SINE = { dur: 1.6, peak: 0.55, decayRate: 2.1 };

// A running context keeps the system's audio stream open and its audio thread waking even in
// silence, a few percent of a core for as long as the page lives. So it is suspended once this
// long (seconds) has passed since the last sound ended, and resumed by the next.
export const IDLE_S = 4;
let soundingUntil = 0; // when the latest sound scheduled ends, in seconds on the audio clock
let holds = 0; // players and previews running now, however long their silences
let idleTimer = null;
let suspending = null; // a suspension asked for and not yet done

function armIdle() {
  clearTimeout(idleTimer);
  idleTimer = null;
  if (!AC || holds > 0) return;
  const wait = Math.max(0, soundingUntil - AC.currentTime) + IDLE_S;
  idleTimer = setTimeout(suspendIfIdle, wait * 1000);
}

function suspendIfIdle() {
  idleTimer = null;
  if (!AC || holds > 0 || AC.state !== 'running') return;
  // The clock may have stood still for a while (a busy machine): the last sound is not over yet.
  if (AC.currentTime < soundingUntil) {
    armIdle();
    return;
  }
  const ctx = AC;
  suspending = Promise.resolve(ctx.suspend?.())
    .catch(() => {})
    .finally(() => { suspending = null; });
}

// Keeps the context running until the returned function is called: for whatever plays on
// through silences longer than IDLE_S (a slow metronome, a preview waiting for its audio).
export function holdAudio() {
  holds += 1;
  clearTimeout(idleTimer);
  idleTimer = null;
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    holds -= 1;
    armIdle();
  };
}

// Creating the context may fail (no audio at all): that failure is the caller's to handle, so a
// player that cannot sound never enters its playing state.
export function audio() {
  if (!AC) {
    const Ctor = window.AudioContext ?? window.webkitAudioContext;
    const ctx = new Ctor();
    chordWave = ctx.createPeriodicWave(new Float32Array([0, 0, 0, 0]), new Float32Array([0, 1, 0.32, 0.1]));
    tickWave = ctx.createPeriodicWave(new Float32Array([0, 0, 0]), new Float32Array([0, 1, 0.35]));
    AC = ctx;
  }
  // Autoplay rules, or the idle rule above, may hold the context suspended; sounds are
  // scheduled now all the same. A resumption asked for during a suspension follows it.
  if (AC.state === 'suspended' || suspending) AC.resume()?.catch?.(() => {});
  armIdle();
  return AC;
}

// One voice: attack to `peak`, exponential decay, then a short linear fade so that stopping the
// oscillator never cuts a waveform mid-swing (which would click). Returns a function that takes
// a voice that has not begun yet off the output (for a player stopped with ticks queued ahead).
export function voice(ctx, { freq, wave, t0, dur, peak, decayRate }) {
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  if (wave) osc.setPeriodicWave(wave);
  else osc.type = 'sine';
  osc.frequency.value = freq;
  const tail = Math.max(peak * Math.exp(-decayRate * (dur - ATTACK_S)), TAIL_FLOOR);
  const g = gain.gain;
  g.setValueAtTime(SILENCE, t0);
  g.linearRampToValueAtTime(peak, t0 + ATTACK_S);
  g.exponentialRampToValueAtTime(tail, t0 + dur - RELEASE_END_S);
  g.linearRampToValueAtTime(SILENCE, t0 + dur - SILENT_AT_S);
  osc.connect(gain);
  gain.connect(ctx.destination);
  osc.start(t0);
  osc.stop(t0 + dur);
  soundingUntil = Math.max(soundingUntil, t0 + dur);
  armIdle();
  return () => gain.disconnect();
}

// When a sound starts, in seconds on the audio clock: at `at`, or now when none is given. A time
// well past sounds now; one a moment past is kept, so that a player's first sound, placed at the
// time it read from the clock just before, stays on the grid its later sounds are placed on.
const JUST_NOW_S = 0.01;
const startTime = (ctx, at) => (at === undefined || at === null || at < ctx.currentTime - JUST_NOW_S ? ctx.currentTime : at);

// Sounds never fail loudly: the page works the same without them. Players start through it too,
// so a page with no audio at all answers their buttons and simply stays stopped.
export function guarded(play) {
  try {
    return play();
  } catch (err) {
    console.warn('audio:', err);
    return null;
  }
}

// `at` (seconds on the audio clock, default now) lets the metronome place ticks exactly on its
// grid ahead of time; a time well past sounds now. Returns the voice's silencer, or null.
export function playTick(accent, at) {
  return guarded(() => {
    const ctx = audio();
    return voice(ctx, {
      ...TICK,
      wave: tickWave,
      freq: accent ? 1760 : 1175,
      peak: accent ? 0.5 : 0.15,
      t0: startTime(ctx, at),
    });
  });
}

// One silencer for several voices.
const silenceAll = (silencers) => () => silencers.forEach((silence) => silence());

// An upward strum of root, third and fifth. Anything but "maj" has a minor third; only "dim"
// flattens the fifth. `at` as for playTick.
export function playTriad(rootHz, quality, at) {
  return guarded(() => {
    const ctx = audio();
    const t0 = startTime(ctx, at);
    const third = rootHz * 2 ** ((quality === 'maj' ? 4 : 3) / 12);
    const fifth = rootHz * 2 ** ((quality === 'dim' ? 6 : 7) / 12);
    return silenceAll([rootHz, third, fifth].map((freq, i) =>
      voice(ctx, { freq, wave: chordWave, t0: t0 + i * TRIAD.strumS, dur: TRIAD.dur, peak: TRIAD.peak, decayRate: TRIAD.decayRate })));
  });
}

// Peaks are shared out by amplitude, so a mix is never louder than a single sine.
export function playPartials(partials, at) {
  if (!partials?.length) return null;
  return guarded(() => {
    const ctx = audio();
    const t0 = startTime(ctx, at);
    let sum = partials.reduce((acc, p) => acc + p.amp, 0);
    if (!sum) sum = 1; // zero, or not a number
    return silenceAll(partials.map((p) =>
      voice(ctx, { freq: p.freq, wave: null, t0, dur: SINE.dur, peak: (SINE.peak * p.amp) / sum, decayRate: SINE.decayRate })));
  });
}

export function playSine(hz, at) {
  return playPartials([{ freq: hz, amp: 1 }], at);
}
