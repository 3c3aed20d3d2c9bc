// Anonymous usage statistics and the sidebar switch. Nothing here may ever break a tool.
import { $ } from './dom.js';
import { S, persist } from './state.js';

const PAGE_VIEW_RETRY_MS = 800;

const doNotTrack = () => navigator.doNotTrack === '1' || window.doNotTrack === '1';

export const statsAllowed = () => !S.statsOff && !doNotTrack();

// A page opened from a file would report a path inside the user's folders, which may hold their name.
export const statUrl = () => (location.protocol === 'file:' ? '/desktop' : location.pathname);

// Records one named usage event. Never fails, never blocks; nothing is queued while the client is missing.
export function stat(name) {
  try {
    if (!statsAllowed() || !window.umami) return;
    window.umami.track((payload) => ({ ...payload, url: statUrl(), name }));
  } catch {
    // The client's faults are not the page's.
  }
}

// Started once by the load event; waits for the client without limit while statistics are allowed.
export function statPageview() {
  try {
    if (!statsAllowed()) return;
    if (!window.umami) {
      setTimeout(statPageview, PAGE_VIEW_RETRY_MS);
      return;
    }
    window.umami.track((payload) => ({ ...payload, url: statUrl(), title: 'Orlenna Calculator' }));
  } catch {
    // As above.
  }
}

export const recordPageView = statPageview;

// A page built without an analytics address has no switch: its privacy line is fixed text.
export function renderPrivacy() {
  const toggle = $('stats-toggle');
  if (!toggle) return;
  if (doNotTrack()) {
    toggle.textContent = 'off (Do Not Track)';
    toggle.style.pointerEvents = 'none';
    return;
  }
  toggle.textContent = S.statsOff ? 'turn on' : 'turn off';
}

export function bindStats() {
  $('stats-toggle')?.addEventListener('click', (event) => {
    event.preventDefault();
    if (doNotTrack()) return;
    S.statsOff = !S.statsOff;
    persist();
    renderPrivacy();
  });
  window.addEventListener('appinstalled', () => stat('pwa-install'));
}
