// Rhythm tool: Euclidean patterns on the step wheel, played as a metronome.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { compact, f1 } from '../format.js';
import { setMetric } from '../copy.js';
import { playTick } from '../audio.js';
import { makePlayer } from '../player.js';
import { euclid, stepMs, stepChange, parsePreset, patternName, wheelMarkup } from './rhythm-math.js';

export { euclid, stepMs };

// The metronome: every step ticks, a hit accented, until stopped; the ring follows the step now
// sounding. The step length is fixed at start; n, k and r are read as each tick is placed, and a
// pattern change places the queued ticks again, so it is heard at once.
const metronome = makePlayer({
  playing: 'ePlaying',
  step: 'eStep',
  event: 'play-rhythm',
  run: () => ({
    periodS: stepMs(S.bpm, S.eNote) / 1000,
    // n is read afresh: lowering it wraps the position.
    next: (previous) => (previous === null ? 0 : (previous + 1) % S.eN),
    sound: (step, t) => playTick(euclid(S.eK, S.eN, S.eR)[step], t),
  }),
  render: renderRhythm,
});

export const startEuclid = metronome.start;
export const stopEuclid = metronome.stop;

export const rhythm = {
  id: 'rhythm', title: 'Rhythm', blurb: 'Euclidean patterns', icon: 'euclid',
  bind: bindRhythm, render: renderRhythm, stop: stopEuclid,
};

export function renderRhythm() {
  const { eK: k, eN: n, eR: r, eNote: note } = S;
  const pattern = euclid(k, n, r);
  const ms = stepMs(S.bpm, S.eNote);
  const name = patternName(k, n);
  setMetric('r-m1', name);
  $('r-m2l').textContent = `Step 1/${note}`;
  setMetric('r-m2', `${f1(ms)} ms`, f1(ms));
  const cycle = String(Math.round(ms * n));
  setMetric('r-m3', `${cycle} ms`, cycle);
  $('r-nv').textContent = n;
  $('r-kv').textContent = k;
  $('r-rv').textContent = r;
  for (const b of $('r-note').querySelectorAll('button')) b.classList.toggle('on', Number(b.dataset.n) === note);
  $('r-bpmnote').textContent = `${compact(S.bpm)} BPM from the Tempo tab`;
  const play = $('r-play');
  play.textContent = S.ePlaying ? '■ Stop' : '▶ Play';
  // A sound must always be stoppable: with no hits left the button still stops a running pattern.
  play.disabled = k === 0 && !S.ePlaying;
  $('r-svg').innerHTML = wheelMarkup({ pattern, k, n, step: S.eStep, note, ms });
}

export function bindRhythm() {
  $('r-play').addEventListener('click', metronome.toggle);
  for (const b of document.querySelectorAll('#tab-rhythm [data-r]')) {
    b.addEventListener('click', () => {
      const next = stepChange({ n: S.eN, k: S.eK, r: S.eR }, b.dataset.r);
      S.eN = next.n;
      S.eK = next.k;
      S.eR = next.r;
      persist();
      metronome.reschedule();
      renderRhythm();
    });
  }
  $('r-note').addEventListener('click', (e) => {
    const b = e.target.closest('button[data-n]');
    if (!b) return;
    S.eNote = Number(b.dataset.n);
    // The period is fixed at start: a new step length restarts from step 0.
    metronome.restart();
    persist();
    renderRhythm();
  });
  const presets = $('r-preset');
  presets.addEventListener('change', () => {
    const preset = parsePreset(presets.value);
    if (!preset) return;
    S.eK = preset.k;
    S.eN = preset.n;
    S.eR = 0;
    presets.value = '';
    persist();
    metronome.reschedule();
    renderRhythm();
  });
}
