import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, voices, clearAudio } from './audio-recorder.mjs';

const env = useBrowser(test);
const TICK_MS = 220;
// The drawing follows the sound on the next animation frame (16 ms apart).
const FRAME_MS = 20;

async function open(stored = {}) {
  const { page, errors } = await openPage(env.browser, {
    url: env.url,
    stored: JSON.stringify({ tab: 'overtones', ...stored }),
    init: recordAudio({ follow: true }),
    permissions: ['clipboard-read', 'clipboard-write'],
  });
  // Timers move only when the test moves them, and the audio clock with them.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
  return { page, errors };
}

const near = (a, b, what, eps = 1e-9) => assert.ok(Math.abs(a - b) < eps, `${what}: ${a} is not ${b}`);
const bars = (page) => page.$$eval('#h-bars .hbar', (els) => els.map((el) => ({
  on: !el.classList.contains('off'),
  current: el.classList.contains('current'),
  note: el.querySelector('.note').textContent,
  cents: el.querySelector('.cents').textContent,
})));
const onBars = async (page) => (await bars(page)).flatMap((b, i) => (b.on ? [i + 1] : []));
const bar = (n) => `#h-bars .hbar:nth-child(${n})`;

test('the defaults: A1 at 55 Hz, its tiles and the sixteen notes with their drift', async () => {
  const { page, errors } = await open();
  assert.equal(await page.textContent('#h-hz'), '55.00 Hz');
  assert.deepEqual(
    await page.$$eval('#h-m1l, #h-m1, #h-m2l, #h-m2, #h-m3l, #h-m3', (els) => els.map((el) => el.textContent)),
    ['f₀ · A1', '55.00 Hz', '3× · E3', '165.0 Hz', '5× · C#4', '275.0 Hz'],
  );
  const all = await bars(page);
  assert.deepEqual(all.map((b) => b.note),
    ['A1', 'A2', 'E3', 'A3', 'C#4', 'E4', 'G4', 'A4', 'B4', 'C#5', 'D#5', 'E5', 'F5', 'G5', 'G#5', 'A5']);
  assert.ok(all.every((b) => b.on && !b.current));
  assert.deepEqual([all[4].cents, all[6].cents, all[8].cents, all[10].cents], ['\u221214¢', '\u221231¢', '+4¢', '\u221249¢']);
  assert.equal(await page.$eval(`${bar(7)} .cents`, (el) => getComputedStyle(el).color), 'rgb(173, 36, 33)');
  assert.equal(await page.$eval(`${bar(1)} .bar`, (el) => el.getBoundingClientRect().height), 200);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('"♪ 4:5:6" leaves three bars on and "▶ Play" sounds them at 1/4 : 1/5 : 1/6', async () => {
  const { page, errors } = await open();
  await page.click('#h-456');
  assert.deepEqual(await onBars(page), [4, 5, 6]);
  assert.equal((await voices(page)).length, 0, 'choosing the triad sounds nothing');

  await page.click('#h-play');
  const partials = await voices(page);
  assert.deepEqual(partials.map((p) => p.freq), [220, 275, 330]);
  assert.ok(partials.every((p) => p.type === 'sine' && p.start === 0));
  const sum = 1 / 4 + 1 / 5 + 1 / 6;
  [1 / 4, 1 / 5, 1 / 6].forEach((amp, i) => near(partials[i].peak, (0.55 * amp) / sum, `peak ${i + 4}×`, 1e-6));

  // Toggling a bar sounds it, on or off; with none on "▶ Play" cannot be pressed.
  await clearAudio(page);
  for (const n of [4, 5, 6]) await page.click(bar(n));
  assert.deepEqual(await onBars(page), []);
  assert.deepEqual((await voices(page)).map((v) => v.freq), [220, 275, 330]);
  assert.equal(await page.isDisabled('#h-play'), true);
  await page.click('#h-all');
  assert.equal((await onBars(page)).length, 16);
  assert.equal(await page.isDisabled('#h-play'), false);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the sweep sounds all sixteen harmonics, one every 220 ms, and ends by itself', async () => {
  const { page, errors } = await open();
  await page.click('#h-456'); // the sweep plays every harmonic, switched on or not
  await page.click('#h-sweep');
  assert.equal(await page.textContent('#h-sweep'), '■ Stop');
  await page.clock.runFor(15 * TICK_MS + FRAME_MS);
  const lit = (await bars(page)).flatMap((b, i) => (b.current ? [i + 1] : []));
  assert.deepEqual(lit, [16]);
  await page.clock.runFor(TICK_MS);
  assert.equal(await page.textContent('#h-sweep'), '↗ Sweep');
  assert.ok((await bars(page)).every((b) => !b.current));

  const tones = await voices(page);
  assert.equal(tones.length, 16);
  tones.forEach((t, i) => near(t.freq, 55 * (i + 1), `tone ${i + 1}`));
  await page.clock.runFor(5 * TICK_MS);
  assert.equal((await voices(page)).length, 16, 'no timer is left behind');
  assert.deepEqual(await onBars(page), [4, 5, 6]);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a sweep stops on "■ Stop" and when switching tools', async () => {
  const { page, errors } = await open();
  await page.click('#h-sweep');
  await page.clock.runFor(2 * TICK_MS + FRAME_MS);
  await page.click('#h-sweep');
  assert.equal(await page.textContent('#h-sweep'), '↗ Sweep');
  await page.click('#h-sweep');
  await page.click('.tool[data-tool="pitch"]');
  await page.click('.tool[data-tool="overtones"]');
  assert.equal(await page.textContent('#h-sweep'), '↗ Sweep');
  await page.clock.runFor(5 * TICK_MS);
  assert.equal((await voices(page)).length, 4);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('right-clicking 7× copies 385.00 with feedback on its note; its tooltip names G4 31 cents flat', async () => {
  const { page, errors } = await open();
  assert.equal(await page.getAttribute(bar(7), 'title'), '7× = 385.0 Hz · G4 -31¢ · right-click to copy Hz');
  await page.click(bar(7), { button: 'right' });
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '385.00');
  assert.equal(await page.textContent(`${bar(7)} .note`), 'Copied');
  assert.equal((await onBars(page)).length, 16, 'a right click does not toggle');
  assert.equal((await voices(page)).length, 0, 'nor sound');
  await page.clock.runFor(700);
  assert.equal(await page.textContent(`${bar(7)} .note`), 'G4');

  await page.click('#h-hz');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '55.00');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('changing the fundamental saves it and moves every frequency but no drift', async () => {
  const { page, errors } = await open({ a4: 432 });
  assert.equal(await page.textContent('#h-hz'), '54.00 Hz');
  const before = (await bars(page)).map((b) => b.cents);
  await page.selectOption('#h-pc', '11');
  await page.selectOption('#h-oct', '4');
  assert.equal(await page.textContent('#h-hz'), '484.90 Hz');
  assert.deepEqual((await bars(page)).map((b) => b.cents), before);
  assert.equal((await bars(page))[15].note, 'B8');
  const saved = JSON.parse(await page.evaluate(() => localStorage.getItem('orlenna')));
  assert.deepEqual([saved.hPC, saved.hOct], [11, 4]);
  assert.equal((await voices(page)).length, 0);
  assert.deepEqual(errors, []);
  await page.context().close();
});
