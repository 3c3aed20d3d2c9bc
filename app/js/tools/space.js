// Space tool: reverb and delay times locked to the bar, with its own copy of the tempo control.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { compact } from '../format.js';
import { setMetric, showValue } from '../copy.js';
import { bindBpm, setVal } from '../controls.js';
import { tap } from './tap.js';
import { spaceView } from './space-math.js';

export const space = {
  id: 'space', title: 'Space', blurb: 'Reverb & delay times', icon: 'waves',
  onSpace: tap,
  bind: bindSpace, render: renderSpace, stop() {},
};

const HEAD = '<tr><th>Space</th><th>Pre-delay</th><th>Decay</th><th>Total</th></tr>';

// Names, sub-lines and labels are fixed; the lengths follow the tempo and are written in place
// (see the Tempo tool's matrix for why).
let reverbCells = null;
let delayChips = null;

function build(view) {
  $('s-table').innerHTML = HEAD + view.reverbs.map((r, i) => `<tr${i % 2 ? ' class="stripe"' : ''}>`
    + `<td><span class="notebar" style="background:var(--dusk)"></span>${r.name}<div class="rowsub">${r.sub}</div></td>`
    + '<td class="copy"></td><td class="copy decay"></td><td class="copy"></td></tr>').join('');
  reverbCells = [...$('s-table').rows].slice(1).map((tr) => [...tr.cells].slice(1));
  $('s-delays').innerHTML = view.delays.map((d) => `<div class="chip"><div class="b">${d.label}</div><div class="a"></div></div>`).join('');
  delayChips = [...$('s-delays').children];
}

const setResult = (id, value) => showValue($(id).querySelector('.v'), value.text, value.cv, $(id));

export function renderSpace() {
  const view = spaceView(S.bpm, S.cBars, S.cPre);
  if (!reverbCells) build(view);
  setVal('s-bpm', compact(S.bpm));
  $('s-slider').value = S.bpm;
  const [m1, m2, m3] = view.tiles;
  setMetric('s-m1', m1.text, m1.cv);
  setMetric('s-m2', m2.text, m2.cv);
  setMetric('s-m3', m3.text, m3.cv);
  view.reverbs.forEach((r, i) => {
    const [pre, decay, total] = reverbCells[i];
    showValue(pre, r.pre.text, r.pre.cv);
    showValue(decay, r.decay.text, r.decay.cv);
    showValue(total, r.total.text, r.total.cv);
  });
  for (const b of $('s-bars').children) b.classList.toggle('on', Number(b.dataset.b) === S.cBars);
  for (const b of $('s-pre').children) b.classList.toggle('on', Number(b.dataset.p) === S.cPre);
  setResult('s-cpre', view.custom.pre);
  setResult('s-cdec', view.custom.decay);
  setResult('s-ctot', view.custom.total);
  view.delays.forEach((d, i) => showValue(delayChips[i].querySelector('.a'), d.text, d.cv, delayChips[i]));
}

// A click between the buttons of a segmented control does nothing.
function bindSeg(id, read, store) {
  $(id).addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button || !$(id).contains(button)) return;
    store(read(button));
    persist();
    renderSpace();
  });
}

export function bindSpace() {
  bindBpm('s-bpm', 's-slider');
  $('s-tap').addEventListener('click', () => tap());
  bindSeg('s-bars', (b) => Number(b.dataset.b), (v) => { S.cBars = v; });
  bindSeg('s-pre', (b) => Number(b.dataset.p), (v) => { S.cPre = v; });
}
