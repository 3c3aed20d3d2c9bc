// Tempo tool: tempo control, tap tempo and the subdivision matrix.
import { S } from '../state.js';
import { $ } from '../dom.js';
import { compact } from '../format.js';
import { setMetric, showValue } from '../copy.js';
import { bindBpm, setVal } from '../controls.js';
import { tap } from './tap.js';
import { tempoRows, tempoTiles } from './tempo-math.js';
import { bindDetect } from '../detect/detect.js';
import { stopPreview } from '../detect/preview.js';

// The detection panel lives in the Tempo section: it binds after the tool's own controls and its
// preview stops with the tool.
export const tempo = {
  id: 'tempo',
  title: 'Tempo',
  blurb: 'BPM, ms, Hz',
  icon: 'metronome',
  keyGroups: [{ within: '#t-detbox', role: 'button' }],
  onSpace: tap,
  bind() {
    bindTempo();
    bindDetect();
  },
  render: renderTempo,
  stop: stopPreview,
};

const HEAD = '<tr><th>Note</th><th>Straight</th><th>Dotted</th><th>Triplet</th><th>Hz</th></tr>';

// The matrix's rows, markers and note names never change; only its numbers follow the tempo, and
// they are written into the cells in place. Rebuilding the table on every keystroke cost a full
// style and layout pass of it, and replaced the cell under a pointer that had just gone down on it.
let valueCells = null;

function buildMatrix(rows) {
  const table = $('t-table');
  table.innerHTML = HEAD + rows.map((row) => `<tr class="${row.classes.join(' ')}">`
    + `<td><span class="notebar" style="background:${row.marker}"></span>${row.note}</td>`
    + '<td class="copy"></td><td class="copy"></td><td class="copy"></td><td class="copy hz"></td></tr>').join('');
  valueCells = [...table.rows].slice(1).map((tr) => [...tr.cells].slice(1));
}

function renderMatrix() {
  const rows = tempoRows(S.bpm);
  if (!valueCells) buildMatrix(rows);
  rows.forEach((row, i) => {
    const [straight, dotted, triplet, hz] = valueCells[i];
    showValue(straight, `${row.straight} ms`, row.straight);
    showValue(dotted, `${row.dotted} ms`, row.dotted);
    showValue(triplet, `${row.triplet} ms`, row.triplet);
    showValue(hz, row.hz, row.hz);
  });
}

export function renderTempo() {
  setVal('t-bpm', compact(S.bpm));
  $('t-slider').value = S.bpm;
  const [m1, m2, m3] = tempoTiles(S.bpm);
  setMetric('t-m1', m1.text, m1.cv);
  setMetric('t-m2', m2.text, m2.cv);
  setMetric('t-m3', m3.text, m3.cv);
  renderMatrix();
}

export function bindTempo() {
  bindBpm('t-bpm', 't-slider');
  $('t-tap').addEventListener('click', () => tap());
}
