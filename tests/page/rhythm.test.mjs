import { test } from 'node:test';
import assert from 'node:assert/strict';
import { euclid, stepMs, stepChange, parsePreset, wheelMarkup } from '../../app/js/tools/rhythm-math.js';

const draw = (pattern) => pattern.map((hit) => (hit ? 'x' : '.')).join('');

test('euclid spreads the presets\' hits as evenly as possible', () => {
  const cases = [
    [3, 8, 'x..x..x.'],
    [5, 8, 'x.x.xx.x'],
    [7, 12, 'x.x.x.xx.x.x'],
    [5, 16, 'x...x..x..x..x..'],
    [4, 9, 'x..x.x.x.'],
  ];
  for (const [k, n, want] of cases) assert.equal(draw(euclid(k, n, 0)), want, `E(${k},${n})`);
});

test('rotation moves the pattern later, wrapping round, in either direction', () => {
  const cases = [
    [1, '.x..x..x'], [2, 'x.x..x..'], [8, 'x..x..x.'], [9, '.x..x..x'], [-1, '..x..x.x'], [-6, 'x.x..x..'],
  ];
  for (const [rot, want] of cases) assert.equal(draw(euclid(3, 8, rot)), want, `rot ${rot}`);
});

test('no hits or all hits', () => {
  assert.equal(draw(euclid(0, 8, 0)), '........');
  assert.equal(draw(euclid(8, 8, 3)), 'xxxxxxxx');
  assert.equal(draw(euclid(0, 1, 0)), '.');
  assert.equal(draw(euclid(1, 1, 0)), 'x');
  assert.equal(draw(euclid(16, 16, 0)), 'x'.repeat(16));
});

test('stepMs is a 1/eNote note at the clamped shared tempo', () => {
  const cases = [
    [120, 16, 125], [20, 4, 3000], [400, 16, 37.5], [20, 16, 750], [400, 4, 150], [10, 4, 3000], [1000, 16, 37.5],
  ];
  for (const [bpm, note, want] of cases) assert.equal(stepMs(bpm, note), want, `${bpm} BPM 1/${note}`);
});

test('the step buttons clamp at their limits and lowering n drags k and r down', () => {
  const cases = [
    [{ n: 8, k: 8, r: 0 }, 'n-', { n: 7, k: 7, r: 0 }],
    [{ n: 8, k: 3, r: 7 }, 'n-', { n: 7, k: 3, r: 6 }],
    [{ n: 1, k: 1, r: 0 }, 'n-', { n: 1, k: 1, r: 0 }],
    [{ n: 16, k: 3, r: 0 }, 'n+', { n: 16, k: 3, r: 0 }],
    [{ n: 8, k: 8, r: 0 }, 'k+', { n: 8, k: 8, r: 0 }],
    [{ n: 8, k: 0, r: 0 }, 'k-', { n: 8, k: 0, r: 0 }],
    [{ n: 8, k: 3, r: 7 }, 'r+', { n: 8, k: 3, r: 7 }],
    [{ n: 8, k: 3, r: 0 }, 'r-', { n: 8, k: 3, r: 0 }],
    [{ n: 8, k: 3, r: 2 }, 'r+', { n: 8, k: 3, r: 3 }],
    [{ n: 1, k: 0, r: 0 }, 'r+', { n: 1, k: 0, r: 0 }],
  ];
  for (const [from, code, want] of cases) assert.deepEqual(stepChange(from, code), want, `${JSON.stringify(from)} ${code}`);
});

test('preset values give pulses first; the placeholder gives nothing', () => {
  assert.deepEqual(parsePreset('5,16'), { k: 5, n: 16 });
  assert.equal(parsePreset(''), null);
});

test('the wheel draws a polygon only for two or more hits and rings the sounding step', () => {
  const markup = (k, n, step = null) => wheelMarkup({ pattern: euclid(k, n, 0), k, n, step, note: 16, ms: 125 });
  for (const [k, polygons] of [[0, 0], [1, 0], [2, 1], [3, 1]]) {
    assert.equal((markup(k, 8).match(/<polygon/g) ?? []).length, polygons, `k = ${k}`);
  }
  const dots = [...markup(3, 8, 3).matchAll(/<circle[^>]*data-step="(\d+)"[^>]*style="([^"]*)"/g)];
  assert.equal(dots.length, 8);
  assert.deepEqual(dots.filter(([, , style]) => style.includes('--saffron')).map(([, i]) => i), ['3']);
  assert.deepEqual(dots.filter(([, , style]) => style.includes('--fern')).map(([, i]) => i), ['0', '3', '6']);
  // step 0 on top, then clockwise: step 2 of 8 at the right
  assert.match(markup(3, 8), /cx="215.00" cy="37.00" r="17" data-step="0"/);
  assert.match(markup(3, 8), /cx="393.00" cy="215.00" r="17" data-step="2"/);
  assert.match(markup(3, 12), /r="15" data-step="0"/);
  assert.match(markup(3, 13), /r="13" data-step="0"/);
  assert.match(markup(3, 8), />E\(3,8\)<\/text>.*>1\/16 · 125\.0 ms<\/text>$/);
});
