// Drawing the Harmony tool from `S`: the key tiles, wheel and details, then the progression panel.
// Every text drawn here comes from the key and preset tables, never from the user.
import { S } from '../state.js';
import { LIMITS } from '../limits.js';
import { $ } from '../dom.js';
import { compact } from '../format.js';
import { ascii, setMetric } from '../copy.js';
import {
  keySelection, chordName, sigText, sigNotes, relativeName, dominantName, subdominantName,
} from './harmony-keys.js';
import { wheelMarkup } from './harmony-wheel.js';
import { PRESETS, PRESET_PLACEHOLDER, loopIsFull } from './harmony-loop.js';
import { replaceHtml } from './replace-html.js';

const NBSP = '\u00a0';

// The key selected on the wheel.
export const selection = () => keySelection(S.fIdx, S.fMin);

// One chord chip: a left click adds its degree to the loop, a right click copies its name.
const chordChip = (sel, d) => {
  const name = chordName(sel, d);
  return `<div class="chip" data-d="${d}" data-ccv="${ascii(name)}"><span class="a">${name}</span><span class="b">${sel.romans[d]}</span></div>`;
};

const chordChips = (sel) => sel.romans.map((_, d) => chordChip(sel, d)).join('');

function renderKey(sel) {
  const slot = sel.slot;
  const relative = relativeName(sel);
  setMetric('f-m1', sel.name, ascii(sel.name));
  setMetric('f-m2', sigText(slot.acc), ascii(sigText(slot.acc)));
  setMetric('f-m3', relative, ascii(relative));

  replaceHtml($('f-svg'), wheelMarkup(S.fIdx, S.fMin));

  $('f-name').textContent = sel.longName;
  const notes = sigNotes(slot.acc);
  replaceHtml($('f-sig'), `<b>${sigText(slot.acc)}</b> ${NBSP}${notes.length ? notes.join(`${NBSP} `) : 'no accidentals'}`);

  replaceHtml($('f-scale'), sel.scale
    .map((note, i) => `<div class="chip${i === 0 ? ' tonic' : ''}" data-cv="${ascii(note)}" data-mark="✓"><span class="a">${note}</span></div>`)
    .join(''));
  replaceHtml($('f-chords'), chordChips(sel));

  $('f-rel').textContent = relative;
  $('f-dom').textContent = dominantName(sel);
  $('f-sub').textContent = subdominantName(sel);
}

// The preset list is rebuilt only when the mode changes: playback redraws the tool at every chord,
// and rebuilding the options would close the list under the user's pointer.
function renderPresets(sel) {
  const list = $('f-preset');
  const mode = sel.isMin ? 'minor' : 'major';
  if (list.dataset.mode === mode) return;
  list.dataset.mode = mode;
  list.innerHTML = `<option value="">${PRESET_PLACEHOLDER}</option>` +
    PRESETS[mode].map((p) => `<option value="${p.value}">${p.label}</option>`).join('');
}

function renderLoop(sel) {
  const seq = $('f-seq');
  if (!S.prog.length) {
    replaceHtml(seq, '<span class="empty">Tap chords above to build a loop</span>');
    return;
  }
  replaceHtml(seq, S.prog
    .map((d, i) => `<div class="pchip${S.pStep === i ? ' now' : ''}" data-p="${i}"><span class="a">${chordName(sel, d)}</span><span class="b">${sel.romans[d]}</span></div>`)
    .join(''));
}

function renderProgression(sel) {
  replaceHtml($('f-degrees'), chordChips(sel));
  renderLoop(sel);
  const full = loopIsFull(S.prog) ? ` · loop full at ${LIMITS.progLength.max} chords` : '';
  $('f-bpmnote').textContent = `${compact(S.bpm)} BPM · 2 beats/chord${full}`;
  renderPresets(sel);
  const play = $('f-play');
  play.textContent = S.pPlaying ? '■ Stop' : '▶ Play';
  play.disabled = S.prog.length === 0;
  $('f-clear').disabled = S.prog.length === 0;
}

export function renderHarmony() {
  const sel = selection();
  renderKey(sel);
  renderProgression(sel);
}
