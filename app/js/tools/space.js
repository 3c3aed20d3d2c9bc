// Space tool: reverb and delay times locked to the bar, with its own copy of the tempo control.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { compact } from '../format.js';
import { setMetric } from '../copy.js';
import { bindBpm, setVal } from '../controls.js';
import { tap } from './tap.js';
import { spaceView } from './space-math.js';
// Unchanged markup is left in place: a field's commit redraws as the pointer goes down elsewhere, and
// replacing the cell under the pointer would make the browser drop the click that copies it.
import { replaceHtml } from './replace-html.js';

const HEAD = '<tr><th>Space</th><th>Pre-delay</th><th>Decay</th><th>Total</th></tr>';

const cell = (v, cls = 'copy') => `<td class="${cls}" data-cv="${v.cv}">${v.text}</td>`;

function reverbHtml(reverbs) {
  let html = HEAD;
  reverbs.forEach((r, i) => {
    html += `<tr${i % 2 ? ' class="stripe"' : ''}>`
      + `<td><span class="notebar" style="background:var(--dusk)"></span>${r.name}<div class="rowsub">${r.sub}</div></td>`
      + cell(r.pre) + cell(r.decay, 'copy decay') + cell(r.total) + '</tr>';
  });
  return html;
}

function delayHtml(delays) {
  return delays.map((d) => `<div class="chip" data-cv="${d.cv}"><div class="b">${d.label}</div><div class="a">${d.text}</div></div>`).join('');
}

function setResult(id, value) {
  const tile = $(id);
  tile.dataset.cv = value.cv;
  tile.querySelector('.v').textContent = value.text;
}

export function renderSpace() {
  const view = spaceView(S.bpm, S.cBars, S.cPre);
  setVal('s-bpm', compact(S.bpm));
  $('s-slider').value = S.bpm;
  const [m1, m2, m3] = view.tiles;
  setMetric('s-m1', m1.text, m1.cv);
  setMetric('s-m2', m2.text, m2.cv);
  setMetric('s-m3', m3.text, m3.cv);
  replaceHtml($('s-table'), reverbHtml(view.reverbs));
  for (const b of $('s-bars').querySelectorAll('button')) b.classList.toggle('on', Number(b.dataset.b) === S.cBars);
  for (const b of $('s-pre').querySelectorAll('button')) b.classList.toggle('on', Number(b.dataset.p) === S.cPre);
  setResult('s-cpre', view.custom.pre);
  setResult('s-cdec', view.custom.decay);
  setResult('s-ctot', view.custom.total);
  replaceHtml($('s-delays'), delayHtml(view.delays));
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
