// Temperament tool: the steps of an N-tone equal temperament against the twelve-tone notes,
// played upwards as a scale or one at a time.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { compact } from '../format.js';
import { setMetric } from '../copy.js';
import { bindLiveNumber, setVal } from '../controls.js';
import { playSine } from '../audio.js';
import { makePlayer } from '../player.js';
import { tetRows, tetTiles, stepDivisions, stepHz, TET_TICK_MS } from './tet-math.js';
import { setText, setAttr, setStyle } from './replace-html.js';

export { nearest12 } from './nearest-note.js';

// The scale: steps 0 to N upwards, one every TET_TICK_MS, then it ends by itself. A new N restarts
// it; the reference is read as each tone is placed, and a change of it places the queued tones again.
const scale = makePlayer({
  playing: 'tetPlaying',
  step: 'tetStep',
  event: 'play-temperament',
  run: () => ({
    periodS: TET_TICK_MS / 1000,
    count: S.tetN + 1,
    next: (previous, k) => k,
    sound: (step, t) => playSine(stepHz(S.tetRef, step, S.tetN), t),
  }),
  render: renderTemperament,
});

export const startTet = scale.start;
export const stopTet = scale.stop;
export const restartTetIfPlaying = scale.restart;

export const temperament = {
  id: 'temperament', title: 'Temperament', blurb: 'N-TET experiments', icon: 'dial',
  bind: bindTemperament, render: renderTemperament, stop: stopTet,
};

function setDivisions(n) {
  S.tetN = n;
  restartTetIfPlaying();
  persist();
  renderTemperament();
}

export function bindTemperament() {
  bindLiveNumber('et-ref', (v) => {
    S.tetRef = v;
    scale.reschedule();
  });
  $('tab-temperament').addEventListener('click', (e) => {
    const btn = e.target.closest('[data-et]');
    if (btn) setDivisions(stepDivisions(S.tetN, btn.dataset.et));
  });
  $('et-preset').addEventListener('change', (e) => {
    const value = e.target.value;
    if (value === '') return;
    e.target.value = '';
    setDivisions(Number(value));
  });
  $('et-play').addEventListener('click', scale.toggle);
  // Cells that copy only copy; the rest of a data row auditions that step.
  $('et-table').addEventListener('click', (e) => {
    const row = e.target.closest('tr[data-hz]');
    if (!row || e.target.closest('[data-cv]')) return;
    playSine(Number(row.dataset.hz));
  });
}

const HEAD = '<thead><tr><th>Step</th><th>Frequency</th><th>Ratio</th><th>Cents</th><th>Nearest 12-TET</th></tr></thead>';
const ROW = '<tr><td><span class="notebar"></span><span></span></td><td class="copy et-freq"></td>'
  + '<td class="copy"></td><td class="copy"></td><td><span></span> <span class="et-dev"></span></td></tr>';

// What each row was last drawn from; a row whose inputs are unchanged is skipped whole.
const drawnFrom = new WeakMap();

// Rows are rebuilt only when N changes; otherwise only what changed is written. Dragging the
// concert pitch then touches one column, a scale tick two row classes.
function renderTable() {
  const table = $('et-table');
  const n = S.tetN;
  if (table.rows.length !== n + 2) table.innerHTML = `${HEAD}<tbody>${ROW.repeat(n + 1)}</tbody>`;
  const trs = table.tBodies[0].rows;
  for (const r of tetRows(n, S.tetRef, S.a4)) {
    const tr = trs[r.k];
    const cls = [r.k % 2 ? 'stripe' : '', r.k === S.tetStep ? 'cur' : ''].filter(Boolean).join(' ');
    const inputs = `${cls}|${n}|${r.hz}|${S.a4}`;
    if (drawnFrom.get(tr) === inputs) continue;
    if (tr.className !== cls) tr.className = cls;
    let shown = true;
    // String(hz) is the shortest text that reads back as the very same number.
    setAttr(tr, 'data-hz', String(r.hz));
    const [step, freq, ratio, cents, nearest] = tr.cells;
    setStyle(step.firstChild, 'background', r.k === 0 || r.k === n ? 'var(--lake)' : 'rgba(0,0,0,0.2)');
    setText(step.lastChild, r.label);
    for (const [td, text, copied] of [[freq, `${r.freq} Hz`, r.freq], [ratio, r.ratioShown, r.ratioCopy], [cents, `${r.cents} ¢`, r.cents]]) {
      setAttr(td, 'data-cv', copied);
      shown = setText(td, text) && shown;
    }
    setText(nearest.firstChild, r.note);
    setText(nearest.lastChild, r.dev);
    setStyle(nearest.lastChild, 'color', r.devColor);
    // A cell still showing copy feedback is written on a later render, so the row is not done yet.
    drawnFrom.set(tr, shown ? inputs : null);
  }
}

export function renderTemperament() {
  const t = tetTiles(S.tetN);
  setMetric('et-m1', ...t.scale);
  setMetric('et-m2', ...t.step);
  setMetric('et-m3', ...t.ratio);
  setVal('et-ref', compact(S.tetRef));
  $('et-nv').textContent = String(S.tetN);
  $('et-play').textContent = S.tetPlaying ? '■ Stop' : '▶ Play scale';
  renderTable();
}
