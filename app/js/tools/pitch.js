// Pitch tool: the concert pitch A4 that the whole page tunes to, and every note's frequency against it.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { compact } from '../format.js';
import { redraw } from '../redraw.js';
import { setMetric } from '../copy.js';
import { bindLiveNumber, setVal } from '../controls.js';
import { pitchTiles, pitchMatrix, OCTAVES, A4_DEFAULT } from './pitch-math.js';
import { setText, setAttr } from './replace-html.js';

const A4_OCTAVE = 4;
const A4_PC = 9;

export const pitch = {
  id: 'pitch', title: 'Pitch', blurb: 'Notes, octaves, tuning', icon: 'piano',
  bind: bindPitch, render: renderPitch, stop() {},
};

function setA4(v) {
  S.a4 = v;
  persist();
  redraw();
}

export function bindPitch() {
  bindLiveNumber('p-a4', (v) => { S.a4 = v; });
  $('p-slider').addEventListener('input', (e) => setA4(Number(e.target.value)));
  $('p-reset').addEventListener('click', () => setA4(A4_DEFAULT));
}

// The matrix's frame (headers, note names, highlights) never changes; only the numbers do.
function frameHtml() {
  const head = '<thead><tr><th>Note</th>'
    + OCTAVES.map((o) => (o === A4_OCTAVE ? `<th class="p-oct4">${o}</th>` : `<th>${o}</th>`)).join('')
    + '</tr></thead>';
  const rows = pitchMatrix(S.a4).map((row) => {
    const first = `<td${row.sharp ? ' class="p-sharp"' : ''}><span class="notebar" style="background:${row.sharp ? 'rgba(0,0,0,0.2)' : 'var(--teal)'}"></span>${row.name}</td>`;
    const cells = OCTAVES.map((o) => `<td class="${row.pc === A4_PC && o === A4_OCTAVE ? 'copy p-a4cell' : 'copy'}"></td>`).join('');
    return `<tr${row.pc % 2 ? ' class="stripe"' : ''}>${first}${cells}</tr>`;
  }).join('');
  return `${head}<tbody>${rows}</tbody>`;
}

let drawnAt = null; // the concert pitch the numbers were last fully drawn for

function renderMatrix() {
  const table = $('p-table');
  if (!table.tBodies.length) table.innerHTML = frameHtml();
  if (drawnAt === S.a4) return;
  let shown = true;
  const trs = table.tBodies[0].rows;
  for (const row of pitchMatrix(S.a4)) {
    const tds = trs[row.pc].cells;
    row.cells.forEach((text, o) => {
      setAttr(tds[o + 1], 'data-cv', text);
      shown = setText(tds[o + 1], text) && shown;
    });
  }
  // A cell still showing copy feedback is written on a later render.
  drawnAt = shown ? S.a4 : null;
}

export function renderPitch() {
  setVal('p-a4', compact(S.a4));
  const slider = $('p-slider');
  if (slider) slider.value = String(S.a4);
  const t = pitchTiles(S.a4);
  setMetric('p-m1', t.a4);
  setMetric('p-m2', t.c4);
  setMetric('p-m3', t.a3);
  renderMatrix();
}
