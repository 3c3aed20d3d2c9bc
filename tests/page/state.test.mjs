import { test } from 'node:test';
import assert from 'node:assert/strict';
import { defaultState, loadSaved, loadedProgression, savedText, SAVED_KEYS } from '../../app/js/state.js';
import { LIMITS } from '../../app/js/limits.js';
import { TOOL_IDS } from '../../app/js/registry.js';

const DEFAULT_TEXT = '{"tab":"tempo","bpm":120,"a4":440,"eN":8,"eK":3,"eR":0,"eNote":16,"cBars":1,"cPre":64,"hPC":9,"hOct":1,"fIdx":0,"fMin":false,"prog":[],"tetN":12,"tetRef":440,"statsOff":false}';

const saved = (s) => Object.fromEntries(SAVED_KEYS.map((k) => [k, s[k]]));
const load = (text) => loadSaved(defaultState(), text, TOOL_IDS);

test('the saved text at the defaults is the 175-character record', () => {
  assert.equal(savedText(defaultState()), DEFAULT_TEXT);
  assert.equal(DEFAULT_TEXT.length, 175);
});

test('a valid record loads exactly, and round-trips through the saved text', () => {
  const text = '{"tab":"harmony","bpm":127.25,"a4":432.5,"eN":16,"eK":16,"eR":15,"eNote":4,"cBars":0.25,"cPre":256,"hPC":0,"hOct":4,"fIdx":11,"fMin":true,"prog":[0,4,5,3],"tetN":53,"tetRef":2000,"statsOff":true}';
  const s = load(text);
  assert.equal(savedText(s), text);
});

test('stored texts that cannot be used give the defaults, field by field', () => {
  const defaults = saved(defaultState());
  const cases = [
    ['nothing stored', null, {}],
    ['not JSON', '{"tab":', {}],
    ['null', 'null', {}],
    ['an array', '[1,2,3]', {}],
    ['a string', '"harmony"', {}],
    ['partial', '{"bpm":90}', { bpm: 90 }],
    ['an unknown tab with a tempo', '{"tab":"mixer","bpm":90}', { bpm: 90 }],
    ['wrong types', '{"tab":3,"bpm":"140","fMin":"yes","prog":"0,1","statsOff":1,"eN":8.5}', {}],
    ['out of range', '{"bpm":401,"a4":399,"eN":17,"eK":-1,"eNote":2,"cBars":3,"cPre":100,"hPC":12,"hOct":5,"fIdx":12,"tetN":54,"tetRef":19.9}', {}],
    ['pulses above the steps', '{"eN":5,"eK":6,"eR":5}', { eN: 5 }],
    ['unknown members are ignored', '{"volume":11,"__proto__":{"bpm":99}}', {}],
    ['a progression keeps its valid chords', '{"prog":[0,7,-1,4,2.5,"3",6]}', { prog: [0, 4, 6] }],
  ];
  for (const [name, text, changed] of cases) {
    assert.deepEqual(saved(load(text)), { ...defaults, ...changed }, name);
  }
});

test('a tab the page has no section for falls back to tempo', () => {
  assert.equal(loadSaved(defaultState(), '{"tab":"harmony"}', ['tempo', 'rhythm']).tab, 'tempo');
  assert.equal(loadSaved(defaultState(), '{"tab":"rhythm"}', ['tempo', 'rhythm']).tab, 'rhythm');
});

test('transient fields always start at their defaults', () => {
  const s = load('{"ePlaying":true,"hOn":[1],"pStep":2}');
  assert.equal(s.ePlaying, false);
  assert.equal(s.hOn.size, 16);
  assert.equal(s.pStep, null);
});

test('a progression is cut to the longest loop on loading; the rest of the record is kept', () => {
  const max = LIMITS.progLength.max;
  const cases = [
    ['a million chords', Array.from({ length: 1_000_000 }, (_, i) => i % 7), Array.from({ length: max }, (_, i) => i % 7)],
    ['exactly full', Array(max).fill(3), Array(max).fill(3)],
    ['one too many', Array(max + 1).fill(3), Array(max).fill(3)],
    ['bad entries do not count against the length', [...Array(max).fill('x'), ...Array(max + 5).fill(1)], Array(max).fill(1)],
  ];
  for (const [name, prog, want] of cases) {
    const s = load(JSON.stringify({ tab: 'harmony', bpm: 97, fIdx: 2, fMin: true, prog, tetN: 19 }));
    assert.deepEqual(s.prog, want, name);
    assert.deepEqual([s.tab, s.bpm, s.fIdx, s.fMin, s.tetN], ['harmony', 97, 2, true, 19], `${name}: the rest kept`);
  }
  assert.equal(loadedProgression(new Array(10_000_000).fill(0)).length, max, 'the walk stops once the loop is full');
});
