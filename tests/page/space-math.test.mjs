import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spaceView, barLabel, DPICKS } from '../../app/js/tools/space-math.js';

const cvs = (list) => list.map((v) => v.cv);

test('the Space tool at 120 BPM with the default custom space', () => {
  const view = spaceView(120, 1, 64);
  assert.deepEqual(view.tiles.map((t) => t.text), ['2000.0 ms', '500.0 ms', '31.3 ms']);
  assert.deepEqual(cvs(view.tiles), ['2000.0', '500.0', '31.3']);
  assert.deepEqual(view.reverbs.map((r) => [r.name, r.pre.cv, r.decay.cv, r.total.cv]), [
    ['Tight Ambience', '7.8', '492.2', '500.0'],
    ['Small Room', '15.6', '984.4', '1000.0'],
    ['Medium Room', '31.3', '1968.8', '2000.0'],
    ['Large Hall', '62.5', '3937.5', '4000.0'],
    ['Epic Wash', '125.0', '7875.0', '8000.0'],
  ]);
  assert.deepEqual(cvs(Object.values(view.custom)), ['31.3', '1968.8', '2000.0']);
  assert.deepEqual(view.custom.total.text, '2000.0 ms');
  // Listed order, not by length: 1/8T (166.7) stands before 1/16D (187.5).
  assert.deepEqual(view.delays.map((d) => [d.label, d.cv]), [
    ['1/4', '500.0'], ['1/8D', '375.0'], ['1/8', '250.0'], ['1/8T', '166.7'],
    ['1/16D', '187.5'], ['1/16', '125.0'], ['1/32', '62.5'],
  ]);
});

test('the Space tool at 20 and 400 BPM, and beyond them', () => {
  const cases = [
    // bpm, bar, Epic Wash total, Tight Ambience pre-delay
    [20, '12000.0', '48000.0', '46.9'],
    [400, '600.0', '2400.0', '2.3'],
    [10, '12000.0', '48000.0', '46.9'],
    [1000, '600.0', '2400.0', '2.3'],
  ];
  for (const [bpm, bar, epic, tight] of cases) {
    const view = spaceView(bpm, 1, 64);
    assert.deepEqual([view.tiles[0].cv, view.reverbs[4].total.cv, view.reverbs[0].pre.cv], [bar, epic, tight], `${bpm} BPM`);
  }
});

test('custom spaces at every length and pre-delay', () => {
  const cases = [
    [0.25, 256, ['7.8', '492.2', '500.0']],
    [8, 16, ['125.0', '15875.0', '16000.0']],
    [0.5, 16, ['125.0', '875.0', '1000.0']],
  ];
  for (const [bars, pre, want] of cases) assert.deepEqual(cvs(Object.values(spaceView(120, bars, pre).custom)), want, `${bars} bars, 1/${pre}`);
});

test('row sub-lines name the uses, the length and the pre-delay note', () => {
  const subs = spaceView(120, 1, 64).reverbs.map((r) => r.sub);
  assert.equal(subs[0], 'drums, percussion · ¼ bar · pre 1/256');
  assert.equal(subs[2], 'vocals, snare · 1 bar · pre 1/64');
  assert.equal(subs[3], 'ballad vocals, pads · 2 bars · pre 1/32');
  assert.deepEqual([0.25, 0.5, 1, 2, 8].map(barLabel), ['¼ bar', '½ bar', '1 bar', '2 bars', '8 bars']);
  assert.equal(DPICKS.length, 7);
});
