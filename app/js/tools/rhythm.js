// Rhythm tool: Euclidean patterns on the step wheel, played as a metronome.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { compact, f1 } from '../format.js';
import { setMetric } from '../copy.js';
import { stat } from '../stats.js';
import { audio, playTick } from '../audio.js';
import { euclid, stepMs, stepChange, parsePreset, patternName, wheelMarkup } from './rhythm-math.js';

export { euclid, stepMs };

let eTimer = null;

function tickStep() {
  playTick(euclid(S.eK, S.eN, S.eR)[S.eStep]);
}

// Each step reads k, n and r afresh, so edits while playing are heard from the next step on.
function advance() {
  S.eStep = (S.eStep + 1) % S.eN;
  tickStep();
  renderRhythm();
}

export function startEuclid() {
  stat('play-rhythm');
  // Without any audio there is nothing to play: stay stopped.
  try {
    audio();
  } catch (err) {
    console.warn('audio:', err);
    return;
  }
  clearInterval(eTimer);
  S.ePlaying = true;
  S.eStep = 0;
  tickStep();
  eTimer = setInterval(advance, stepMs());
  renderRhythm();
}

export function stopEuclid() {
  clearInterval(eTimer);
  eTimer = null;
  S.ePlaying = false;
  S.eStep = null;
}

export function renderRhythm() {
  const { eK: k, eN: n, eR: r, eNote: note } = S;
  const pattern = euclid(k, n, r);
  const ms = stepMs();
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
  $('r-play').addEventListener('click', () => {
    if (S.ePlaying) stopEuclid();
    else startEuclid();
    renderRhythm();
  });
  for (const b of document.querySelectorAll('#tab-rhythm [data-r]')) {
    b.addEventListener('click', () => {
      const next = stepChange({ n: S.eN, k: S.eK, r: S.eR }, b.dataset.r);
      S.eN = next.n;
      S.eK = next.k;
      S.eR = next.r;
      persist();
      renderRhythm();
    });
  }
  $('r-note').addEventListener('click', (e) => {
    const b = e.target.closest('button[data-n]');
    if (!b) return;
    S.eNote = Number(b.dataset.n);
    // The period is fixed at start: a new step length restarts from step 0.
    if (S.ePlaying) {
      stopEuclid();
      startEuclid();
    }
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
    renderRhythm();
  });
}
