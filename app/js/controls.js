// Shared controls: live numeric fields, the BPM binding, slider fill, and the Space key, whose
// meaning each tool gives (`onSpace`, registry.js).
import { $ } from './dom.js';
import { S, persist } from './state.js';
import { redraw } from './redraw.js';
import { LIMITS, FIELD_LIMITS, clamp } from './limits.js';

// parseFloat takes the leading decimal number (sign, digits, point, exponent), as typing produces it.
const readNumber = (el) => parseFloat(el.value);

// The field's range and fallback come from its entry in the limits table.
export function bindLiveNumber(inputId, apply) {
  const el = $(inputId);
  if (!el) return;
  const limit = LIMITS[FIELD_LIMITS[inputId]];
  const { min, max } = limit;
  // While typing, only a complete in-range number counts: 1 and 12 on the way to 125 are not tempos.
  el.addEventListener('input', () => {
    const v = readNumber(el);
    if (!Number.isFinite(v) || v < min || v > max) return;
    apply(v);
    persist();
    redraw();
  });
  // Enter commits while the field keeps the focus, so that render skips it; redraw once it lets go,
  // or it would go on showing a value (500, an empty text) other than the one in force.
  let shownStale = false;
  el.addEventListener('change', () => {
    const v = readNumber(el);
    apply(Number.isFinite(v) ? clamp(v, limit) : limit.fallback);
    persist();
    redraw();
    shownStale = document.activeElement === el;
  });
  el.addEventListener('blur', () => {
    if (!shownStale) return;
    shownStale = false;
    redraw();
  });
}

export function bindBpm(inputId, sliderId) {
  bindLiveNumber(inputId, (v) => { S.bpm = v; });
  const slider = $(sliderId);
  slider?.addEventListener('input', () => {
    S.bpm = Number(slider.value);
    persist();
    redraw();
  });
}

// Rewriting the field the user is typing in would move the caret and undo the typing.
export function setVal(id, v) {
  const el = $(id);
  if (el && document.activeElement !== el) el.value = v;
}

export function paintRange(el) {
  const min = parseFloat(el.min) || 0;
  const max = parseFloat(el.max) || 100;
  const share = max > min ? (parseFloat(el.value) - min) / (max - min) : 0;
  el.style.setProperty('--fill', `${(share * 100).toFixed(3)}%`);
}

export function paintRanges() {
  for (const el of document.querySelectorAll('input[type="range"]')) paintRange(el);
}

const isField = (el) => el?.tagName === 'INPUT' && (el.type === 'number' || el.type === 'text');
const takesKeys = (el) => ['INPUT', 'SELECT', 'TEXTAREA'].includes(el?.tagName);

export function bindControls(tools) {
  // Keeps sliders right whose handlers do not redraw everything, and sliders added later.
  document.addEventListener('input', (event) => {
    if (event.target.type === 'range') paintRange(event.target);
  });
  // Clicking elsewhere commits a field before the next action, through its change event.
  document.addEventListener('click', (event) => {
    const focused = document.activeElement;
    if (isField(focused) && event.target !== focused) focused.blur();
  });
  document.addEventListener('keydown', (event) => {
    if (event.code !== 'Space' || takesKeys(document.activeElement)) return;
    const onSpace = tools.find((tool) => tool.id === S.tab)?.onSpace;
    if (!onSpace) return;
    event.preventDefault();
    onSpace();
  });
}
