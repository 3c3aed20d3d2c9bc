import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, voices } from './audio-recorder.mjs';

const env = useBrowser(test);
const LOOP_MAX = 64;

test('a saved progression of a million chords opens the page at once, the loop cut to 64, the rest kept', async () => {
  const prog = Array.from({ length: 1_000_000 }, (_, i) => i % 7);
  const stored = JSON.stringify({ tab: 'harmony', bpm: 97, a4: 432, fIdx: 2, fMin: true, prog, tetN: 19 });
  assert.ok(stored.length > 2_000_000, 'a 2 MB record');
  // A page drawing one chip per chord showed nothing for 16 s with 100,000 of them and died with a
  // million; opening has the navigation's own time limit (30 s), whatever the machine's load.
  const { page, errors } = await openPage(env.browser, { url: env.url, stored, init: recordAudio() });
  const shown = await page.evaluate(() => ({
    chips: document.querySelectorAll('#f-seq .pchip').length,
    note: document.getElementById('f-bpmnote').textContent,
    key: document.getElementById('f-m1').textContent,
    active: document.querySelector('.tool.active').dataset.tool,
  }));
  assert.deepEqual(shown, { chips: LOOP_MAX, note: '97 BPM · 2 beats/chord · loop full at 64 chords', key: 'Bm', active: 'harmony' });

  // A full loop takes no more chords, but the chip still sounds its chord.
  await page.click('#f-degrees .chip[data-d="4"]');
  assert.equal(await page.locator('#f-seq .pchip').count(), LOOP_MAX);
  assert.equal((await voices(page)).length, 3, 'the triad sounded');

  // The next save writes the capped loop with everything else the record held.
  await page.click('.tool[data-tool="temperament"]');
  const saved = JSON.parse(await page.evaluate(() => localStorage.getItem('orlenna')));
  assert.deepEqual(saved.prog, prog.slice(0, LOOP_MAX));
  assert.deepEqual([saved.bpm, saved.a4, saved.fIdx, saved.fMin, saved.tetN, saved.tab], [97, 432, 2, true, 19, 'temperament']);

  // Below the cap, removing one chord makes room for one more.
  await page.click('.tool[data-tool="harmony"]');
  await page.click('#f-seq .pchip >> nth=0');
  await page.click('#f-degrees .chip[data-d="4"]');
  assert.equal(await page.locator('#f-seq .pchip').count(), LOOP_MAX);
  assert.equal(await page.locator('#f-seq .pchip >> nth=63').textContent(), 'F♯mv');
  assert.deepEqual(errors, []);
  await page.context().close();
});
