import { test } from 'node:test';
import assert from 'node:assert/strict';
import { monoMix, peakEnvelope } from '../fixtures/mono-mix.mjs';
import { gridLines } from '../../app/js/detect/grid.js';
import {
  appliedBpm, clickPosition, confidenceView, noteLine, octaveButtons, rescaled, tempoText,
} from '../../app/js/detect/result-text.js';

const buffer = (...channels) => ({
  numberOfChannels: channels.length,
  length: channels[0].length,
  getChannelData: (i) => Float32Array.from(channels[i]),
});

test('the mono mix adds in 32 bits, channel 0 first, then divides by the channel count', () => {
  assert.deepEqual(monoMix(buffer([0.5, -1, 0.25])), Float32Array.from([0.5, -1, 0.25]));
  assert.deepEqual(monoMix(buffer([1, 0.5], [0, -0.5])), Float32Array.from([0.5, 0]));
  // 1 + 2^-30 is not a 32-bit number: the sum is rounded before the third channel comes in.
  const tiny = 2 ** -30;
  assert.deepEqual(monoMix(buffer([1], [tiny], [-1])), Float32Array.from([0]));
});

test('the mono mix never overflows loud finite channels, and keeps invalid samples invalid', () => {
  // The same frames and results as the native mix's test: the overflowing sums are taken in
  // doubles, then divided; an infinity stays one.
  const mono = monoMix(buffer([3e38, -3e38, 0.1, Infinity], [3e38, -2.9e38, 0.2, 1]));
  assert.equal(mono[0], Math.fround(3e38));
  assert.equal(mono[1], Math.fround((Math.fround(-3e38) + Math.fround(-2.9e38)) / 2));
  assert.equal(mono[2], Math.fround(Math.fround(Math.fround(0.1) + Math.fround(0.2)) / 2));
  assert.equal(mono[3], Infinity);
});

test('the overview takes the largest magnitude of fractional-width columns', () => {
  const peaks = peakEnvelope(Float32Array.from([0.1, -0.9, 0.3, 0.2, -0.4]), 2);
  // step 2.5: columns cover samples 0..1 and 2..4
  assert.deepEqual(peaks, Float32Array.from([0.9, 0.4]));
  // more columns than samples: the empty ones are 0
  assert.deepEqual(peakEnvelope(Float32Array.from([0.5, -0.25]), 4), Float32Array.from([0, 0.5, 0, 0.25]));
  assert.equal(peakEnvelope(new Float32Array(44100 * 3), 1600).length, 1600);
});

test('the value box shows whole tempos plain and others with two decimals', () => {
  for (const [bpm, text, copy] of [
    [120, '120', '120'], [120.5, '120.50', '120.5'], [127.8296, '127.83', '127.83'],
    [119.999, '120', '120'], [99.005, '99.01', '99.01'],
  ]) assert.deepEqual(tempoText(bpm), { text, copy }, String(bpm));
});

test('the unrounded confidence picks the verdict and colour, the rounded one is shown', () => {
  for (const [confidence, barClass, caption, percent] of [
    [0.7, '', 'High · 70%', 70], [0.699, 'mid', 'Medium · 70%', 70], [0.45, 'mid', 'Medium · 45%', 45],
    [0.449, 'low', 'Low · 45%', 45], [1, '', 'High · 100%', 100], [0, 'low', 'Low · 0%', 0],
  ]) assert.deepEqual(confidenceView(confidence), { barClass, caption, percent }, String(confidence));
});

test('the note line lists only the parts that apply', () => {
  const base = { name: 'loop.wav', duration: 7.55, confidence: 0.9, snapped: null, alternatives: [] };
  assert.equal(noteLine(base), 'loop.wav · 7.5 s');
  assert.equal(noteLine({ ...base, duration: 15.02, snapped: { beats: 16, bars: 4 } }),
    'loop.wav · 15.0 s · file length fits exactly 4 bars — tempo snapped to the loop');
  assert.equal(noteLine({ ...base, confidence: 0.5, alternatives: [64.01, 96, 192.5] }),
    'loop.wav · 7.5 s · check the grid against the waveform; ÷2 and ×2 fix octave mistakes · also plausible: 64.01, 96, 192.5 BPM');
});

test('halving and doubling say where they lead and stop at 20 and 400 BPM', () => {
  for (const [bpm, half, double] of [
    [120.5, ['÷2 → 60.3', true], ['×2 → 241', true]],
    [127.8296, ['÷2 → 63.9', true], ['×2 → 255.7', true]],
    [40, ['÷2 → 20', true], ['×2 → 80', true]],
    [20, ['÷2', false], ['×2 → 40', true]],
    [200, ['÷2 → 100', true], ['×2 → 400', true]],
    [200.5, ['÷2 → 100.3', true], ['×2', false]],
  ]) {
    const b = octaveButtons(bpm, 30);
    assert.deepEqual([[b.half.text, b.half.enabled], [b.double.text, b.double.enabled]], [half, double], String(bpm));
  }
  assert.equal(rescaled(40, 0.5, 30), 20);
  assert.equal(rescaled(20, 0.5, 30), null);
  assert.equal(rescaled(250, 2, 30), null);
});

test('halved and doubled tempos are rounded like the answer, within the resolution of what was analysed', () => {
  // The resolution is the tempo over the envelope frames of at most 300 s: 25839.8 frames for a
  // whole song, so 90 is known to ±0.0035 and 240 to ±0.0093; over 30 s ten times less finely.
  for (const [bpm, factor, duration, expected] of [
    [179.996, 0.5, 300, 90], // 89.998: within 0.0035 of 90
    [179.98, 0.5, 300, 89.99], // 89.99: 0.01 off 90 is more than the measurement's error
    [120.004, 2, 300, 240], // 240.008 within 0.0093
    [120.004, 2, 3600, 240], // only 300 s are analysed, however long the file
    [120.005, 2, 300, 240.01], // 240.01: just outside
    [120.3, 0.5, 300, 60.15], // neither whole, half nor tenth: kept
    [121.02, 0.5, 30, 60.5], // 60.51: over 30 s known to ±0.023, half lies within it
    [120.96, 0.5, 30, 60.5], // 60.48: 60.5 within 0.023 (whole 60 is not)
    [120.22, 0.5, 30, 60.1], // 60.11: the tenth within it
    [127.8296, 2, 30, 255.7], // 255.6592: whole 256 no, 255.5 no, 255.7 within 0.099
  ]) {
    const got = rescaled(bpm, factor, duration);
    assert.ok(Math.abs(got - expected) < 1e-9, `${bpm} × ${factor} over ${duration} s: ${got}, not ${expected}`);
  }
  assert.equal(octaveButtons(179.996, 300).half.text, '÷2 → 90');
  assert.equal(octaveButtons(120.004, 300).double.text, '×2 → 240');
  assert.equal(octaveButtons(120.005, 300).double.text, '×2 → 240.0', 'the label shows one decimal of 240.01');
});

test('the applied tempo is rounded to two decimals and kept within 20..400', () => {
  assert.equal(appliedBpm(127.8296), 127.83);
  assert.equal(appliedBpm(401), 400);
  assert.equal(appliedBpm(19.994), 20);
});

test('a click on the waveform plays from its place, never later than 0.2 s before the end', () => {
  assert.equal(clickPosition(400, 800, 30), 15);
  assert.equal(clickPosition(800, 800, 30), 29.8);
  assert.equal(clickPosition(-3, 800, 30), 0);
});

test('the grid falls back to bar lines and then to nothing as beats crowd together', () => {
  const at = (duration, bpm = 120) => gridLines({ bpm, offset: 0.25, downbeat: 1, duration }, 800);
  const beats = at(30);
  assert.equal(beats.mode, 'beats'); // 13.3 px per beat
  assert.equal(beats.lines.length, 60);
  const bars = at(300); // 1.33 px per beat, 5.33 per bar
  assert.equal(bars.mode, 'bars');
  assert.ok(bars.lines.every((l) => l.bar));
  assert.equal(bars.lines.length, 150);
  assert.deepEqual(at(600), { mode: 'none', lines: [] });
});

test('beats before the anchor keep their place in the bar', () => {
  // offset 1.25 s at 120 BPM: beats at 0.25 and 0.75 come before it (numbers -2 and -1)
  const { lines } = gridLines({ bpm: 120, offset: 1.25, downbeat: 2, duration: 3 }, 300);
  assert.deepEqual(lines.map((l) => [l.x, l.bar]), [
    [25, true], [75, false], [125, false], [175, false], [225, true], [275, false],
  ]);
});
