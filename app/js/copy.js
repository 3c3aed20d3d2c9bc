// Copying values to the clipboard with one click, and the metric tiles.
import { $ } from './dom.js';
import { stat } from './stats.js';
import { redraw } from './redraw.js';

const FEEDBACK_MS = 700;

// Sharps and flats paste poorly into audio workstations and file names.
export const ascii = (s) => s.replace(/♯/g, '#').replace(/♭/g, 'b');

// Per element under feedback: the text it showed before the first copy, and how many copies are running.
const pending = new WeakMap();

export function copyValue(text, el, mark) {
  stat('copy');
  try {
    navigator.clipboard?.writeText(String(text)).catch(() => {});
  } catch {
    // No clipboard, or a refused write: the feedback still shows.
  }
  let entry = pending.get(el);
  if (!entry) {
    entry = { text: el.textContent, running: 0 };
    pending.set(el, entry);
  }
  entry.running += 1;
  el.classList.add('copied');
  el.textContent = mark ?? 'Copied';
  setTimeout(() => {
    el.classList.remove('copied');
    el.textContent = entry.text;
    entry.running -= 1;
    if (entry.running === 0) pending.delete(el);
    redraw();
  }, FEEDBACK_MS);
}

// Writes a copyable value in place: `holder` copies `cv`, `el` shows `text`. The text is left alone
// while copy feedback shows there; the feedback ends with a full redraw that brings it up to date.
// Untouched nodes cost no style or layout work, which matters on every keystroke.
export function showValue(el, text, cv, holder = el) {
  if (holder.dataset.cv !== cv) holder.dataset.cv = cv;
  if (!el.classList.contains('copied') && el.textContent !== text) el.textContent = text;
}

export function setMetric(id, text, cv) {
  const value = $(id);
  showValue(value, text, cv ?? text, value.closest('.metric'));
}

function copyOnClick(event) {
  const el = event.target.closest?.('[data-cv]');
  if (!el) return;
  copyValue(el.dataset.cv, el.querySelector('.v, .a') ?? el, el.dataset.mark);
}

function copyOnContextMenu(event) {
  const el = event.target.closest?.('[data-ccv]');
  if (!el) return;
  event.preventDefault();
  copyValue(el.dataset.ccv, el.querySelector('[data-ccv-mark], .a') ?? el, el.dataset.mark);
}

export function bindCopy() {
  document.addEventListener('click', copyOnClick);
  document.addEventListener('contextmenu', copyOnContextMenu);
}
