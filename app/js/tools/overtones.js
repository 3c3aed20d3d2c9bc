// Overtones tool: the first sixteen harmonics of a note as a bar spectrum, each with its nearest
// twelve-tone note and drift, played together or swept one by one.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { NAMES } from '../music.js';
import { f1, f2 } from '../format.js';
import { setMetric } from '../copy.js';
import { stat } from '../stats.js';
import { playSine, playPartials } from '../audio.js';
import { makePlayer } from '../player.js';
import { HARMONICS, SWEEP_TICK_MS, fundamentalHz, harmonicInfo, harmonicColumn, partialsFor } from './overtone-math.js';
import { replaceHtml, setText, setAttr } from './replace-html.js';

export { harmonicInfo };

// The sweep: harmonics 1 to 16 upwards, one every SWEEP_TICK_MS, whether switched on or not; it
// records no usage event. The fundamental is read as each tone is placed, and a change of it places
// the queued tones again: the remaining tones move.
const sweep = makePlayer({
  playing: 'hSweeping',
  step: 'hStep',
  run: () => ({
    periodS: SWEEP_TICK_MS / 1000,
    count: HARMONICS,
    next: (previous, k) => k + 1,
    sound: (n, t) => playSine(n * fundamentalHz(S), t),
  }),
  render: renderOvertones,
});

export const stopSweep = sweep.stop;

export const overtones = {
  id: 'overtones', title: 'Overtones', blurb: 'Harmonic series', icon: 'waveformpath',
  // The bars toggle and sound; the readout copies.
  keyGroups: [
    { within: '#h-bars', items: '.hbar', move: 'line', role: 'button', pressed: (el) => !el.classList.contains('off') },
    { within: '#h-hz', role: 'button' },
  ],
  bind: bindOvertones, render: renderOvertones, stop: stopSweep,
};

const OCTAVES = [0, 1, 2, 3, 4];
const ALL = () => new Set(Array.from({ length: HARMONICS }, (_, i) => i + 1));

function toggleHarmonic(n) {
  if (S.hOn.has(n)) S.hOn.delete(n);
  else S.hOn.add(n);
  renderOvertones();
  playSine(n * fundamentalHz(S));
}

function setFundamental(field, value) {
  S[field] = Number(value);
  sweep.reschedule();
  persist();
  renderOvertones();
}

export function bindOvertones() {
  $('h-pc').innerHTML = NAMES.map((name, pc) => `<option value="${pc}">${name}</option>`).join('');
  $('h-oct').innerHTML = OCTAVES.map((o) => `<option value="${o}">Octave ${o}</option>`).join('');
  $('h-pc').addEventListener('change', (e) => setFundamental('hPC', e.target.value));
  $('h-oct').addEventListener('change', (e) => setFundamental('hOct', e.target.value));
  $('h-all').addEventListener('click', () => { S.hOn = ALL(); renderOvertones(); });
  $('h-456').addEventListener('click', () => { S.hOn = new Set([4, 5, 6]); renderOvertones(); });
  $('h-sweep').addEventListener('click', sweep.toggle);
  $('h-play').addEventListener('click', () => {
    stat('play-overtones');
    playPartials(partialsFor(S.hOn, fundamentalHz(S)));
  });
  $('h-bars').addEventListener('click', (e) => {
    const col = e.target.closest('.hbar');
    if (col) toggleHarmonic(Number(col.dataset.n));
  });
}

function barsHtml(f0) {
  let html = '';
  for (let n = 1; n <= HARMONICS; n++) {
    const c = harmonicColumn(n, harmonicInfo(n, f0, S.a4));
    const cls = ['hbar', S.hOn.has(n) ? '' : 'off', S.hStep === n ? 'current' : ''].filter(Boolean).join(' ');
    html += `<div class="${cls}" data-n="${n}" data-ccv="${f2(c.hz)}" title="${c.title}">`
      + `<div class="bar" style="--bh:${c.height}"></div>`
      + `<div class="n">${n}×</div>`
      + `<div class="note" data-ccv-mark>${c.note}</div>`
      + `<div class="cents" style="color:${c.devColor}">${c.dev}</div>`
      + '</div>';
  }
  return html;
}

function setTile(i, n, f0, digits) {
  const hz = n * f0;
  const text = digits === 2 ? f2(hz) : f1(hz);
  setText($(`h-m${i}l`), `${n === 1 ? 'f₀' : `${n}×`} · ${harmonicInfo(n, f0, S.a4).note}`);
  setMetric(`h-m${i}`, `${text} Hz`, text);
}

export function renderOvertones() {
  const f0 = fundamentalHz(S);
  $('h-pc').value = String(S.hPC);
  $('h-oct').value = String(S.hOct);
  const hz = $('h-hz');
  setText(hz, `${f2(f0)} Hz`);
  setAttr(hz, 'data-cv', f2(f0));
  setTile(1, 1, f0, 2);
  setTile(2, 3, f0, 1);
  setTile(3, 5, f0, 1);
  $('h-play').disabled = S.hOn.size === 0;
  $('h-sweep').textContent = S.hSweeping ? '■ Stop' : '↗ Sweep';
  replaceHtml($('h-bars'), barsHtml(f0));
}
