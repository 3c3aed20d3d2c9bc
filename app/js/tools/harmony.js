// Harmony tool: the circle of fifths and the progression player.
import { S, persist } from '../state.js';
import { $ } from '../dom.js';
import { noteHz } from '../music.js';
import { playTriad } from '../audio.js';
import { renderHarmony, selection } from './harmony-view.js';
import { addDegree, applyPreset, clearLoop, removeAt, replanProg, stopProg, togglePlay } from './harmony-player.js';

export { renderHarmony, stopProg };
export { playDegree, startProg } from './harmony-player.js';

export const harmony = {
  id: 'harmony', title: 'Harmony', blurb: 'Circle of fifths', icon: 'fifths',
  // The scale and chord chips, the loop's chips, and the key wheel, walked round its rings.
  keyGroups: [
    { within: '#f-scale, #f-chords', items: '.chip', move: 'line', role: 'button' },
    { within: '#f-seq', items: '.pchip', move: 'line', role: 'button' },
    { within: '#f-svg', items: '.svgseg', move: 'ring' },
  ],
  bind: bindHarmony, render: renderHarmony, stop: stopProg,
};

// Selecting a key sounds its tonic chord in octave 3; a playing loop carries on in the new key.
function selectKey(index, minor) {
  S.fIdx = index;
  S.fMin = minor;
  replanProg();
  persist();
  renderHarmony();
  const sel = selection();
  playTriad(noteHz(sel.tonicPC, 3, S.a4), sel.isMin ? 'min' : 'maj');
}

function onWheelClick(event) {
  const seg = event.target.closest('.svgseg');
  if (seg) selectKey(Number(seg.dataset.i), seg.dataset.min === '1');
}

// Bound on the document after the copy and field-commit handlers, so a click that commits a field
// has done so before the chord is added.
function onChipClick(event) {
  if (!(event.target instanceof Element)) return;
  const tool = $('tab-harmony');
  const chord = event.target.closest('[data-d]');
  if (chord && tool.contains(chord)) {
    addDegree(Number(chord.dataset.d));
    return;
  }
  const step = event.target.closest('#f-seq [data-p]');
  if (step) removeAt(Number(step.dataset.p));
}

export function bindHarmony() {
  $('f-svg').addEventListener('click', onWheelClick);
  document.addEventListener('click', onChipClick);
  $('f-clear').addEventListener('click', clearLoop);
  $('f-play').addEventListener('click', togglePlay);
  const presets = $('f-preset');
  presets.addEventListener('change', () => {
    const value = presets.value;
    presets.value = '';
    applyPreset(value);
  });
}
