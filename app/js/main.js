// Start-up: state, handlers, the saved tool, the first full render.
import { S, loadSaved, readStored } from './state.js';
import { renderAll } from './render.js';
import { bindNav, markActive } from './nav.js';
import { bindStats, recordPageView } from './stats.js';
import { bindCopy } from './copy.js';
import { bindControls } from './controls.js';
import { bindDetect } from './detect/detect.js';
import { bindTempo } from './tools/tempo.js';
import { bindRhythm } from './tools/rhythm.js';
import { bindSpace } from './tools/space.js';
import { bindPitch } from './tools/pitch.js';
import { bindTemperament } from './tools/temperament.js';
import { bindOvertones } from './tools/overtones.js';
import { bindHarmony } from './tools/harmony.js';

const knownTabs = [...document.querySelectorAll('section.tab')].map((el) => el.id.slice('tab-'.length));
loadSaved(S, readStored(), knownTabs);
window.S = S;

bindNav();
bindStats();
// Document-level click order matters: copying first, then the field commit, then the chord chips.
bindCopy();
bindControls();
bindTempo();
bindDetect();
bindRhythm();
bindSpace();
bindPitch();
bindTemperament();
bindOvertones();
bindHarmony();

markActive();
renderAll();

window.addEventListener('load', () => {
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
  recordPageView();
});
