// The row under the drop zone while a file is read and analysed: a bar with the share done, and
// Cancel. It shows only once the work has taken a moment, so that a short file never flickers it.
import { $ } from '../dom.js';

export const PROGRESS_DELAY_MS = 400;
let showTimer = null;
let shown = undefined; // the percent on screen (null: unknown), so that a repeat draws nothing

// `share` 0..1, or null while how much is left is unknown. The analysis shares the machine with
// this page: a frame drawn for nothing is time taken from the answer.
export function setProgress(share) {
  const known = typeof share === 'number' && share >= 0;
  const percent = known ? Math.round(Math.min(1, share) * 100) : null;
  if (percent === shown) return;
  shown = percent;
  $('t-progbar').classList.toggle('unknown', !known);
  $('t-progfill').style.width = known ? `${percent}%` : '';
  $('t-progtext').textContent = known ? `${percent}%` : '';
  if (known) $('t-progbar').setAttribute('aria-valuenow', String(percent));
  else $('t-progbar').removeAttribute('aria-valuenow');
}

export function beginProgress() {
  clearTimeout(showTimer);
  setProgress(null);
  showTimer = setTimeout(() => { $('t-progress').hidden = false; }, PROGRESS_DELAY_MS);
}

export function endProgress() {
  clearTimeout(showTimer);
  showTimer = null;
  $('t-progress').hidden = true;
}
