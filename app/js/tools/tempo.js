// Tempo tool: tempo control, tap tempo and the subdivision matrix.
import { S } from '../state.js';
import { $ } from '../dom.js';
import { compact } from '../format.js';
import { setMetric } from '../copy.js';
import { bindBpm, setVal } from '../controls.js';
import { tap } from './tap.js';
import { tempoRows, tempoTiles } from './tempo-math.js';
// Unchanged markup is left in place: a field's commit redraws as the pointer goes down elsewhere, and
// replacing the cell under the pointer would make the browser drop the click that copies it.
import { replaceHtml } from './replace-html.js';

const HEAD = '<tr><th>Note</th><th>Straight</th><th>Dotted</th><th>Triplet</th><th>Hz</th></tr>';

const msCell = (v) => `<td class="copy" data-cv="${v}">${v} ms</td>`;

function matrixHtml(bpm) {
  let html = HEAD;
  for (const row of tempoRows(bpm)) {
    html += `<tr class="${row.classes.join(' ')}">`
      + `<td><span class="notebar" style="background:${row.marker}"></span>${row.note}</td>`
      + msCell(row.straight) + msCell(row.dotted) + msCell(row.triplet)
      + `<td class="copy hz" data-cv="${row.hz}">${row.hz}</td></tr>`;
  }
  return html;
}

export function renderTempo() {
  setVal('t-bpm', compact(S.bpm));
  $('t-slider').value = S.bpm;
  const [m1, m2, m3] = tempoTiles(S.bpm);
  setMetric('t-m1', m1.text, m1.cv);
  setMetric('t-m2', m2.text, m2.cv);
  setMetric('t-m3', m3.text, m3.cv);
  replaceHtml($('t-table'), matrixHtml(S.bpm));
}

export function bindTempo() {
  bindBpm('t-bpm', 't-slider');
  $('t-tap').addEventListener('click', () => tap());
}
