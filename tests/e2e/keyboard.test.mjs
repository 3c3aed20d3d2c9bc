// The page by keyboard alone: the tool list, every tool's clickable parts, and Space still tapping.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, voices, clearAudio } from './audio-recorder.mjs';
import { TOOL_IDS as TOOLS } from '../../app/js/registry.js';

const env = useBrowser(test);

async function open(stored = {}, size = {}) {
  const opened = await openPage(env.browser, {
    url: env.url, stored: JSON.stringify({ tab: 'tempo', bpm: 90, ...stored }), init: recordAudio(),
    permissions: ['clipboard-read', 'clipboard-write'], ...size,
  });
  // Timers and the tap clock move only when a test moves them.
  await opened.page.clock.install();
  await opened.page.clock.pauseAt((await opened.page.evaluate(() => Date.now())) + 1000);
  return opened;
}

const state = (page) => page.evaluate(() => ({ ...window.S, hOn: [...window.S.hOn] }));

// What has the focus: its id, tool entry, classes and text, and whether a focus ring shows.
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  const style = getComputedStyle(el);
  return {
    id: el.id, tool: el.dataset.tool ?? null, cls: el.getAttribute('class') ?? '', tag: el.tagName,
    text: el.textContent.trim(), ring: style.outlineStyle !== 'none' || style.strokeWidth === '2.5px',
    inSection: el.closest('section.tab.active') !== null,
    label: el.getAttribute('aria-label'),
  };
});

// Presses Tab until the focus satisfies `want`; fails after `limit` presses.
async function tabTo(page, want, limit = 60) {
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press('Tab');
    const f = await focused(page);
    if (want(f)) return f;
  }
  assert.fail('never reached by Tab');
}

test('the tool list: one Tab stop, arrows, Home, End and Enter switch tools, Space still taps', async () => {
  const { page, errors } = await open();
  await page.keyboard.press('Tab');
  let f = await focused(page);
  assert.deepEqual([f.tool, f.ring], ['tempo', true], 'the active entry comes first, with a visible ring');
  for (const tool of [...TOOLS.slice(1), TOOLS[0]]) {
    await page.keyboard.press('ArrowDown');
    f = await focused(page);
    assert.deepEqual([f.tool, (await state(page)).tab], [tool, tool]);
    assert.equal(await page.$eval(`#tab-${tool}`, (el) => el.offsetParent !== null), true, tool);
  }
  await page.keyboard.press('End');
  assert.equal((await state(page)).tab, TOOLS.at(-1));
  await page.keyboard.press('ArrowRight');
  assert.equal((await state(page)).tab, 'tempo', 'round from the last to the first');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Home');
  assert.deepEqual([(await focused(page)).tool, (await state(page)).tab], ['tempo', 'tempo']);
  assert.deepEqual(
    await page.$$eval('.tool', (els) => els.map((el) => [el.tabIndex, el.getAttribute('aria-selected')])),
    [[0, 'true'], ...Array(TOOLS.length - 1).fill([-1, 'false'])],
  );

  // Space on the focused Tempo entry taps the tempo and switches nothing.
  await page.keyboard.press('Space');
  await page.clock.runFor(500);
  await page.keyboard.press('Space');
  assert.deepEqual([(await state(page)).bpm, (await state(page)).tab], [120, 'tempo']);
  // Enter on an entry reached by the arrows switches to it; the next Tab leads into that tool.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal((await state(page)).tab, 'rhythm');
  f = await tabTo(page, (x) => x.inSection);
  assert.equal(f.cls, 'metric', 'the first stop in the tool');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('every tool is usable from the keyboard, and Space taps on Tempo and Space only', async () => {
  const { page, errors } = await open();
  const toTool = async (tool) => {
    await page.click(`.tool[data-tool="${tool}"]`);
    await page.focus(`.tool[data-tool="${tool}"]`);
  };

  // Tempo: the tiles copy; the table is one stop, walked with the arrows; Space taps from it.
  await toTool('tempo');
  let f = await tabTo(page, (x) => x.cls === 'metric');
  assert.equal(f.ring, true);
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#t-m1'), 'Copied');
  f = await tabTo(page, (x) => x.tag === 'TD');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '42666.67', 'the 16/1 row, straight, at 90 BPM');
  await page.clock.runFor(3000);
  await page.keyboard.press('Space');
  await page.clock.runFor(400);
  await page.keyboard.press('Space');
  assert.equal((await state(page)).bpm, 150, 'Space taps, even on a table cell');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '42666.67', 'and copies nothing');

  // Rhythm: the step buttons and the step length.
  await toTool('rhythm');
  await tabTo(page, (x) => x.text === '+');
  await page.keyboard.press('Enter');
  assert.equal((await state(page)).eN, 9);

  // Space: the delay chips copy, with Space as well as Enter.
  await toTool('space');
  await tabTo(page, (x) => x.cls === 'chip');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.match(await page.evaluate(() => document.activeElement.textContent), /Copied/);
  await page.clock.runFor(1000);

  // Pitch: Space copies a cell here, since it taps nothing.
  await toTool('pitch');
  await tabTo(page, (x) => x.tag === 'TD');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight']) await page.keyboard.press(key);
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '293.7', 'D4');
  assert.equal((await state(page)).bpm, 150);

  // Temperament: Enter on a row's step auditions it.
  await toTool('temperament');
  await tabTo(page, (x) => x.tag === 'TD');
  await page.keyboard.press('ArrowDown');
  await clearAudio(page);
  await page.keyboard.press('Enter');
  const [tone] = await voices(page);
  assert.ok(Math.abs(tone.freq - 440 * 2 ** (1 / 12)) < 1e-6, `step 1 sounds, not ${tone?.freq}`);

  // Overtones: a bar toggles, and the focus stays on it although the bars are redrawn.
  await toTool('overtones');
  f = await tabTo(page, (x) => x.cls.startsWith('hbar'));
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.deepEqual((await state(page)).hOn.includes(2), false);
  f = await focused(page);
  assert.deepEqual([f.cls, f.ring], ['hbar off', true]);
  await page.keyboard.press(' ');
  assert.deepEqual((await state(page)).hOn.includes(2), true, 'Space toggles it back');

  // Harmony: round the wheel to G major and select it; a chord chip adds to the loop; a loop chip
  // leaves it again.
  await toTool('harmony');
  f = await tabTo(page, (x) => x.cls === 'svgseg');
  assert.equal(f.label, 'C major', 'the wheel is entered at the current key');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.deepEqual([(await state(page)).fIdx, (await state(page)).fMin], [1, false]);
  f = await focused(page);
  assert.deepEqual([f.label, f.ring], ['G major', true]);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.deepEqual([(await state(page)).fIdx, (await state(page)).fMin], [1, true]);
  await tabTo(page, (x) => x.cls === 'chip' && x.text.startsWith('Em'));
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.deepEqual((await state(page)).prog, [1]);
  await tabTo(page, (x) => x.cls.startsWith('pchip'));
  await page.keyboard.press('Enter');
  assert.deepEqual((await state(page)).prog, []);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a tool switch starts the new tool at its top', async () => {
  const { page } = await open({}, { width: 880, height: 560 });
  const scrolled = () => page.$eval('.content', (el) => el.scrollTop);
  await page.$eval('.content', (el) => { el.scrollTop = 600; });
  assert.ok(await scrolled() > 0);
  await page.click('.tool[data-tool="pitch"]');
  assert.equal(await scrolled(), 0);
  await page.$eval('.content', (el) => { el.scrollTop = 300; });
  await page.focus('.tool[data-tool="pitch"]');
  await page.keyboard.press('ArrowDown');
  assert.equal(await scrolled(), 0, 'by keyboard too');
  await page.context().close();
});
