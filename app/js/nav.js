// Switching between tools.
import { S, persist } from './state.js';
import { stat } from './stats.js';
import { renderAll } from './render.js';
import { TOOLS } from './registry.js';

export function stopAllPlayers() {
  for (const tool of TOOLS) tool.stop();
}

// Exactly one sidebar entry and one section carry "active": those of S.tab. The active entry is
// the list's one stop in the Tab order; the arrow keys lead from it to the others.
export function markActive() {
  for (const el of document.querySelectorAll('.tool')) {
    const active = el.dataset.tool === S.tab;
    el.classList.toggle('active', active);
    el.setAttribute('aria-selected', String(active));
    el.tabIndex = active ? 0 : -1;
  }
  for (const el of document.querySelectorAll('section.tab')) el.classList.toggle('active', el.id === `tab-${S.tab}`);
  // In the narrow layout the entries are a sideways-scrolling row: keep the active one in sight.
  document.querySelector('.tool.active')?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
}

export function switchTool(name) {
  // A new tool starts at its top, not at the scroll position of the one before.
  if (name !== S.tab) document.querySelector('.content').scrollTop = 0;
  S.tab = name;
  stat(`tool-${name}`);
  persist();
  stopAllPlayers();
  markActive();
  renderAll();
}

// Keys on a focused entry: the arrows (either way, as the list is a column or, when narrow, a row),
// Home and End switch to that entry at once; Enter switches to the focused entry. Space is left
// alone: on the tapping tools it taps, wherever the focus is.
const KEY_STEPS = { ArrowUp: -1, ArrowLeft: -1, ArrowDown: 1, ArrowRight: 1 };

function onEntryKey(event, entries) {
  const at = entries.indexOf(event.target);
  if (at < 0 || event.altKey || event.ctrlKey || event.metaKey) return;
  let next = null;
  if (event.key in KEY_STEPS) next = (at + KEY_STEPS[event.key] + entries.length) % entries.length;
  else if (event.key === 'Home') next = 0;
  else if (event.key === 'End') next = entries.length - 1;
  else if (event.key === 'Enter') next = at;
  if (next === null) return;
  event.preventDefault();
  switchTool(entries[next].dataset.tool);
  entries[next].focus();
}

export function bindNav() {
  const entries = [...document.querySelectorAll('.tool')];
  for (const el of entries) {
    el.addEventListener('click', () => switchTool(el.dataset.tool));
    el.addEventListener('keydown', (event) => onEntryKey(event, entries));
  }
}
