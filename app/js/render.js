// The full redraw: every render operation recomputes what it shows from `S`.
import { renderSummary } from './summary.js';
import { renderPrivacy } from './stats.js';
import { paintRanges } from './controls.js';
import { TOOLS } from './registry.js';

export function renderAll() {
  renderSummary();
  renderPrivacy();
  for (const tool of TOOLS) tool.render();
  // The render operations have just rewritten the sliders' values.
  paintRanges();
}
