import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, noAudio, voices, clearAudio, audioLog } from './audio-recorder.mjs';

const env = useBrowser(test);
const TICK_MS = 300;
// The drawing follows the sound on the next animation frame (16 ms apart).
const FRAME_MS = 20;

async function open(stored = {}, init = recordAudio({ follow: true })) {
  const { page, errors } = await openPage(env.browser, {
    url: env.url,
    stored: JSON.stringify({ tab: 'temperament', ...stored }),
    init,
    permissions: ['clipboard-read', 'clipboard-write'],
  });
  // Timers move only when the test moves them, and the audio clock with them.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
  return { page, errors };
}

const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} is not ${b}`);
const view = (page) => page.evaluate(() => ({
  n: document.getElementById('et-nv').textContent,
  tiles: ['et-m1', 'et-m2', 'et-m3'].map((id) => document.getElementById(id).textContent),
  rows: document.querySelectorAll('#et-table tbody tr').length,
  labels: [...document.querySelectorAll('#et-table tbody tr td:first-child')].map((td) => td.textContent),
  current: [...document.querySelectorAll('#et-table tbody tr')].findIndex((tr) => tr.classList.contains('cur')),
  play: document.getElementById('et-play').textContent,
}));
const savedN = async (page) => JSON.parse(await page.evaluate(() => localStorage.getItem('orlenna'))).tetN;
const freqs = async (page) => (await voices(page)).map((v) => v.freq);

test('the division buttons stop at 1 and 53', async () => {
  const { page, errors } = await open({ tetN: 2 });
  await page.click('[data-et="n-"]');
  await page.click('[data-et="n-"]');
  assert.deepEqual(await view(page), {
    n: '1', tiles: ['1-TET', '1200.0 ¢', '×2.00000'], rows: 2, labels: ['0', 'octave'], current: -1, play: '▶ Play scale',
  });
  assert.equal(await savedN(page), 1);

  await page.selectOption('#et-preset', '31');
  assert.equal(await page.inputValue('#et-preset'), '', 'the menu returns to its placeholder');
  for (let i = 0; i < 25; i++) await page.click('[data-et="n+"]');
  const top = await view(page);
  assert.deepEqual([top.n, top.tiles, top.rows, top.labels.at(-1)], ['53', ['53-TET', '22.6 ¢', '×1.01316'], 54, 'octave']);
  assert.equal(await savedN(page), 53);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the scale plays N + 1 rising tones, one every 300 ms, and stops by itself after the octave', async () => {
  const { page, errors } = await open();
  await page.click('#et-play');
  assert.deepEqual([(await view(page)).play, (await view(page)).current], ['■ Stop', 0]);
  await page.clock.runFor(12 * TICK_MS + FRAME_MS);
  let v = await view(page);
  assert.deepEqual([v.play, v.current], ['■ Stop', 12], 'the octave row stays lit while it sounds');
  await page.clock.runFor(TICK_MS);
  v = await view(page);
  assert.deepEqual([v.play, v.current], ['▶ Play scale', -1]);

  const tones = await voices(page);
  assert.equal(tones.length, 13);
  tones.forEach((t, k) => {
    near(t.freq, 440 * 2 ** (k / 12), `step ${k}`);
    assert.equal(t.type, 'sine');
    near(t.peak, 0.55, `peak ${k}`);
  });
  await page.clock.runFor(5 * TICK_MS);
  assert.equal((await voices(page)).length, 13, 'no timer is left behind');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('"+" during playback restarts the scale at step 0 with one more division', async () => {
  const { page, errors } = await open();
  await page.click('#et-play');
  await page.clock.runFor(3 * TICK_MS + FRAME_MS);
  assert.equal((await view(page)).current, 3);
  await clearAudio(page);

  await page.click('[data-et="n+"]');
  const v = await view(page);
  assert.deepEqual([v.n, v.current, v.play, v.rows], ['13', 0, '■ Stop', 14]);
  near((await freqs(page))[0], 440, 'the restart sounds the reference');
  await page.clock.runFor(13 * TICK_MS);
  const tones = await freqs(page);
  assert.equal(tones.length, 14);
  near(tones[1], 440 * 2 ** (1 / 13), 'step 1 of 13-TET');
  near(tones[13], 880, 'the octave');
  await page.clock.runFor(TICK_MS);
  assert.equal((await view(page)).play, '▶ Play scale');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a click on the Step cell sounds the row, a click on the Frequency cell only copies', async () => {
  const { page, errors } = await open({ tetN: 19 });
  const row = '#et-table tbody tr:nth-child(2)';
  await page.click(`${row} td:nth-child(2)`);
  assert.equal((await voices(page)).length, 0, 'copying sounds nothing');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '456.35');
  assert.equal(await page.textContent(`${row} td:nth-child(2)`), 'Copied');

  await page.click(`${row} td:nth-child(1)`);
  await page.click(`${row} td:nth-child(5)`);
  const tones = await freqs(page);
  assert.equal(tones.length, 2);
  for (const f of tones) near(f, 440 * 2 ** (1 / 19), 'the unrounded step frequency');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '456.35', 'auditioning copies nothing');
  assert.equal((await view(page)).play, '▶ Play scale', 'auditioning does not start the scale');
  assert.equal(await page.textContent(`${row} td:nth-child(5)`), 'A#4 \u221237¢');

  await page.click('#et-table thead th:first-child');
  assert.equal((await voices(page)).length, 2, 'the header row does nothing');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the reference field retunes every step against the A4 grid, and an empty field means 440', async () => {
  const { page, errors } = await open();
  await page.fill('#et-ref', '');
  await page.type('#et-ref', '432');
  const nearest = await page.$$eval('#et-table tbody td:nth-child(5)', (tds) => tds.map((td) => td.textContent));
  assert.equal(nearest.length, 13);
  assert.deepEqual([nearest[0], nearest[1], nearest[12]], ['A4 −32¢', 'A#4 −32¢', 'A5 −32¢']);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('orlenna'))).tetRef, 432);
  await page.fill('#et-ref', '');
  await page.click('#tab-temperament h2');
  assert.equal(await page.inputValue('#et-ref'), '440');
  assert.equal(await page.textContent('#et-table tbody tr:nth-child(2) td:nth-child(2)'), '466.16 Hz');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('switching tools stops the scale', async () => {
  const { page, errors } = await open();
  await page.click('#et-play');
  await page.click('.tool[data-tool="pitch"]');
  await page.click('.tool[data-tool="temperament"]');
  const v = await view(page);
  assert.deepEqual([v.play, v.current], ['▶ Play scale', -1]);
  await page.clock.runFor(5 * TICK_MS);
  assert.equal((await voices(page)).length, 1);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('with no audio at all the play button leaves the scale stopped and the page working', async () => {
  const { page, errors } = await open({}, noAudio('throws'));
  await page.click('#et-play');
  assert.equal((await view(page)).play, '▶ Play scale');
  assert.ok((await audioLog(page)).warnings.some((w) => w.startsWith('audio:')));
  await page.click('[data-et="n+"]');
  assert.equal((await view(page)).n, '13');
  assert.deepEqual(errors, []);
  await page.context().close();
});
