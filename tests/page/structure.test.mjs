import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { build } from 'esbuild';
import { TOOLS, TOOL_IDS } from '../../app/js/registry.js';
import { LIMITS, FIELD_LIMITS } from '../../app/js/limits.js';
import { applyFieldLimits } from '../../app/field-limits.mjs';
import { iconClasses, missingPieces, sidebarEntry } from '../../app/tool-pieces.mjs';
import { defaultState, loadSaved } from '../../app/js/state.js';

const app = new URL('../../app/', import.meta.url);
const read = (path) => readFileSync(new URL(path, app), 'utf8');

// Module paths on an import cycle of the page's script, or null.
function findCycle(graph) {
  const state = new Map(); // path → 'open' while on the stack, 'done' after
  const stack = [];
  const visit = (path) => {
    if (state.get(path) === 'done') return null;
    if (state.get(path) === 'open') return [...stack.slice(stack.indexOf(path)), path];
    state.set(path, 'open');
    stack.push(path);
    for (const next of graph[path] ?? []) {
      const cycle = visit(next);
      if (cycle) return cycle;
    }
    stack.pop();
    state.set(path, 'done');
    return null;
  };
  for (const path of Object.keys(graph)) {
    const cycle = visit(path);
    if (cycle) return cycle;
  }
  return null;
}

test('the page\'s modules import one another without a cycle', async () => {
  const out = await build({
    entryPoints: [new URL('js/main.js', app).pathname], bundle: true, write: false, metafile: true, logLevel: 'silent',
  });
  const graph = Object.fromEntries(Object.entries(out.metafile.inputs).map(([path, input]) => [path, input.imports.map((i) => i.path)]));
  assert.ok(Object.keys(graph).length > 30, 'the whole page was walked');
  assert.equal(findCycle(graph)?.join(' → ') ?? null, null);
  assert.deepEqual(findCycle({ a: ['b'], b: ['c'], c: ['a'] }), ['a', 'b', 'c', 'a'], 'the walk does find a cycle');
});

test('the registry is the only list of tools: the page\'s frame names none of them', () => {
  const page = read('index.html');
  assert.deepEqual(page.match(/data-tool=|@section [\w-]+/g), null, 'index.html lists no tool');
  assert.match(page, /<!-- @tools -->/);
  assert.match(page, /<!-- @sections -->/);
  for (const frame of ['js/main.js', 'js/nav.js', 'js/render.js', 'js/controls.js', 'js/keyboard.js', 'styles/frame.css', 'styles/main.css']) {
    for (const id of TOOL_IDS) assert.doesNotMatch(read(frame), new RegExp(`(?:tab-|data-tool=")${id}\\b|['"]${id}['"]`), `${frame} names ${id}`);
  }
  assert.equal(new Set(TOOL_IDS).size, TOOL_IDS.length, 'ids are unique');
});

test('every registered tool has all its pieces, and a missing one is named', () => {
  assert.deepEqual(missingPieces(TOOLS), []);
  const { render, ...unrendered } = TOOLS[1];
  const lacking = [
    [{ ...TOOLS[0], id: 'metronome2' }, ['section', 'styles']],
    [{ ...TOOLS[0], icon: 'no-such-drawing' }, ['icon']],
    [{ ...TOOLS[0], title: '' }, ['title']],
    [unrendered, ['render()']],
  ];
  for (const [tool, pieces] of lacking) {
    const missing = missingPieces([tool]);
    assert.equal(missing.length, pieces.length, missing.join('; '));
    pieces.forEach((piece, i) => assert.match(missing[i], new RegExp(`^${tool.id}: no ${piece.replace(/[()]/g, '\\$&')}`)));
  }
  // A section under another id, or styles that forget the sidebar entry's tint, are named too.
  assert.deepEqual(missingPieces([{ ...TOOLS[2], id: 'tempo', icon: 'waves' }]).length, 0);
  assert.match(missingPieces([{ ...TOOLS[0], id: 'rhythm' }])[0] ?? 'none', /none/, 'a copy under another tool\'s id has that tool\'s files');
});

test('a sidebar entry names its tool, its section and its icon', () => {
  const entry = sidebarEntry({ id: 'space', title: 'Space', blurb: 'Reverb & delay times', icon: 'waves' });
  assert.match(entry, /^\s*<div class="tool" data-tool="space" id="tool-space" role="tab" aria-controls="tab-space"/);
  assert.match(entry, /<i class="sfi sfi-waves"><\/i>/);
  assert.match(entry, /<span class="tt">Space<\/span><span class="td">Reverb &amp; delay times<\/span>/);
  for (const tool of TOOLS) assert.match(iconClasses(), new RegExp(`\\.sfi-${tool.icon} \\{`), tool.id);
});

test('the fields and sliders take their range from the limits table', () => {
  const markup = applyFieldLimits(TOOL_IDS.map((id) => read(`sections/${id}.html`)).join('\n'));
  for (const [id, key] of Object.entries(FIELD_LIMITS)) {
    const tag = markup.match(new RegExp(`<input[^>]*id="${id}"[^>]*>`))[0];
    assert.equal(tag.match(/\smin="([^"]*)"/)[1], String(LIMITS[key].min), `${id} min`);
    assert.equal(tag.match(/\smax="([^"]*)"/)[1], String(LIMITS[key].max), `${id} max`);
    assert.equal(tag.match(/\s(min|max)=/g).length, 2, `${id} has one min and one max`);
  }
  // The captions under the tempo sliders name the same ends.
  for (const id of ['tempo', 'space']) {
    const caps = read(`sections/${id}.html`).match(/<span>(\d+) · Slow<\/span><span>(\d+) · Fast<\/span>/);
    assert.deepEqual([Number(caps[1]), Number(caps[2])], [LIMITS.bpm.min, LIMITS.bpm.max], `${id} captions`);
  }
  assert.throws(() => applyFieldLimits('<input id="t-bpm">'), /no <input id="t-slider">/);
});

test('a saved value is kept exactly at the ends of its limit and refused just outside them', () => {
  const fields = { bpm: 'bpm', a4: 'a4', tetN: 'tetN', tetRef: 'tetRef', eN: 'eN', hPC: 'pitchClass', hOct: 'overtoneOctave', fIdx: 'fifthsSlot' };
  for (const [field, key] of Object.entries(fields)) {
    const { min, max, integer } = LIMITS[key];
    const outside = integer ? 1 : 1e-9;
    const loaded = (v) => loadSaved(defaultState(), JSON.stringify({ [field]: v, eK: 0, eR: 0 }), TOOL_IDS)[field];
    const fallback = defaultState()[field];
    assert.deepEqual([loaded(min), loaded(max)], [min, max], `${field} at its ends`);
    assert.deepEqual([loaded(min - outside), loaded(max + outside)], [fallback, fallback], `${field} outside`);
  }
});
