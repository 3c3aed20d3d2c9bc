import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pixelPeaks } from '../../app/js/detect/wave.js';

const COLUMNS = 1600;

// Equal clicks, one column wide, every `period` columns, over silence.
function clicks(period, phase = 0) {
  const peaks = new Float32Array(COLUMNS);
  for (let c = phase; c < COLUMNS; c += period) peaks[c] = 0.8;
  return peaks;
}

test('one pixel per several columns shows the largest of them, so equal clicks draw equally high', () => {
  for (const [width, period] of [[400, 7], [400, 4], [533, 10], [800, 3], [977, 13]]) {
    const peaks = clicks(period, 2);
    const heights = pixelPeaks(peaks, width);
    assert.equal(heights.length, width);
    for (let px = 0; px < width; px++) {
      // The columns this pixel covers, whole or in part.
      const from = (px * COLUMNS) / width;
      const to = ((px + 1) * COLUMNS) / width;
      let want = 0;
      for (let c = Math.floor(from); c < Math.ceil(to); c++) want = Math.max(want, peaks[c]);
      assert.equal(heights[px], want, `width ${width}, period ${period}, pixel ${px}`);
    }
    // Every click shows, at full height.
    const shown = [...heights].filter((v) => v > 0);
    assert.ok(shown.every((v) => Math.abs(v - 0.8) < 1e-6), `width ${width}`);
    assert.ok(shown.length >= Math.floor(COLUMNS / period) * Math.min(1, width / COLUMNS), `width ${width}: clicks lost`);
  }
});

test('a pixel narrower than a column shows that column; the edges stay inside the overview', () => {
  const peaks = Float32Array.from({ length: COLUMNS }, (_, c) => (c % 5) / 5);
  const wide = pixelPeaks(peaks, COLUMNS * 2);
  for (let px = 0; px < COLUMNS * 2; px++) assert.equal(wide[px], peaks[px >> 1], `pixel ${px}`);
  assert.deepEqual(pixelPeaks(peaks, COLUMNS), peaks);
  assert.deepEqual(pixelPeaks(peaks, 1), Float32Array.of(0.8));
  const three = Float32Array.of(0.1, 0.9, 0.2);
  assert.deepEqual([...pixelPeaks(three, 2)].map((v) => Math.round(v * 10)), [9, 9], 'the middle column straddles both pixels');
});
