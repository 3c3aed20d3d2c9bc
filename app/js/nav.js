// Switching between tools.
import { S, persist } from './state.js';
import { stat } from './stats.js';
import { renderAll } from './render.js';
import { TOOLS } from './registry.js';

export function stopAllPlayers() {
  for (const tool of TOOLS) tool.stop();
}

// Exactly one sidebar entry and one section carry "active": those of S.tab.
export function markActive() {
  for (const el of document.querySelectorAll('.tool')) el.classList.toggle('active', el.dataset.tool === S.tab);
  for (const el of document.querySelectorAll('section.tab')) el.classList.toggle('active', el.id === `tab-${S.tab}`);
  // In the narrow layout the entries are a sideways-scrolling row: keep the active one in sight.
  document.querySelector('.tool.active')?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
}

export function switchTool(name) {
  S.tab = name;
  stat(`tool-${name}`);
  persist();
  stopAllPlayers();
  markActive();
  renderAll();
}

export function bindNav() {
  for (const el of document.querySelectorAll('.tool')) {
    el.addEventListener('click', () => switchTool(el.dataset.tool));
  }
}
