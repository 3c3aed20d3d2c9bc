// The full redraw: every render operation recomputes what it shows from `S`.
import { renderSummary } from './summary.js';
import { renderPrivacy } from './stats.js';
import { paintRanges } from './controls.js';
import { renderTempo } from './tools/tempo.js';
import { renderRhythm } from './tools/rhythm.js';
import { renderSpace } from './tools/space.js';
import { renderPitch } from './tools/pitch.js';
import { renderTemperament } from './tools/temperament.js';
import { renderOvertones } from './tools/overtones.js';
import { renderHarmony } from './tools/harmony.js';

export function renderAll() {
  renderSummary();
  renderPrivacy();
  renderTempo();
  renderRhythm();
  renderSpace();
  renderPitch();
  renderTemperament();
  renderOvertones();
  renderHarmony();
  // The render operations have just rewritten the sliders' values.
  paintRanges();
}
