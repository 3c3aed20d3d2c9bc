// Anonymous usage statistics and the sidebar switch.
import { $ } from './dom.js';

// Records one named usage event. Never fails, never blocks.
export function stat(_name) {}

export function recordPageView() {}

export function bindStats() {}

export function renderPrivacy() {
  $('stats-toggle').textContent = 'turn off';
}
