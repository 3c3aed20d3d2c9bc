// Start-up: state, handlers, the saved tool, the first full render.
import { S, loadSaved, readStored } from './state.js';
import { renderAll } from './render.js';
import { setRenderer } from './redraw.js';
import { TOOLS, TOOL_IDS } from './registry.js';
import { bindNav, markActive } from './nav.js';
import { bindStats, recordPageView } from './stats.js';
import { bindCopy } from './copy.js';
import { bindControls } from './controls.js';
import { bindKeyboard } from './keyboard.js';

loadSaved(S, readStored(), TOOL_IDS);
window.S = S;
setRenderer(renderAll);

bindNav();
bindStats();
// Document-level click order matters: copying first, then the field commit, then the tools (the
// chord chips listen on the document too).
bindCopy();
bindControls(TOOLS);
for (const tool of TOOLS) tool.bind();
// After every other key handler, so that the keys they claim arrive cancelled.
bindKeyboard(TOOLS);

markActive();
renderAll();

window.addEventListener('load', () => {
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
  recordPageView();
});
