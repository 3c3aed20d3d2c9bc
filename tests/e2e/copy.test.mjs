// One-click copying: what reaches the clipboard, and the feedback on the clicked value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';

const env = useBrowser(test);

async function openPaused(opts) {
  const opened = await openPage(env.browser, { url: env.url, permissions: ['clipboard-read', 'clipboard-write'], ...opts });
  await opened.page.clock.install({ time: 0 });
  await opened.page.clock.pauseAt(1000);
  await opened.page.reload();
  return opened;
}
const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

test('every kind of copyable value puts its number without unit on the clipboard', async () => {
  const { page, errors } = await openPaused({ stored: null });
  const cases = [
    // tool, element clicked, clipboard, element showing the feedback, its text afterwards
    ['tempo', '#t-m1', '500.00', '#t-m1', '500.00 ms'],
    ['tempo', '#t-m2', '375.00', '#t-m2', '375.00 ms'],
    ['tempo', '#t-m3', '8.00', '#t-m3', '8.00'],
    ['tempo', '#t-table tr:nth-child(9) td:nth-child(2)', '500.00', '#t-table tr:nth-child(9) td:nth-child(2)', '500.00 ms'],
    ['tempo', '#t-table tr:nth-child(7) td:nth-child(4)', '1333.33', '#t-table tr:nth-child(7) td:nth-child(4)', '1333.33 ms'],
    ['tempo', '#t-table tr:nth-child(2) td:nth-child(5)', '0.0156', '#t-table tr:nth-child(2) td:nth-child(5)', '0.0156'],
    ['space', '#s-m3', '31.3', '#s-m3', '31.3 ms'],
    ['space', '#s-table tr:nth-child(2) td:nth-child(3)', '492.2', '#s-table tr:nth-child(2) td:nth-child(3)', '492.2 ms'],
    ['space', '#s-cdec .l', '1968.8', '#s-cdec .v', '1968.8 ms'],
    ['space', '#s-delays .chip:nth-child(4) .b', '166.7', '#s-delays .chip:nth-child(4) .a', '166.7 ms'],
  ];
  for (const [tool, clicked, copied, feedback, after] of cases) {
    await page.click(`.tool[data-tool="${tool}"]`);
    await page.click(clicked);
    assert.equal(await clipboard(page), copied, clicked);
    assert.equal(await page.textContent(feedback), 'Copied', `${clicked}: feedback`);
    assert.ok(await page.$eval(feedback, (el) => el.classList.contains('copied')), `${clicked}: feedback colour`);
    await page.clock.runFor(699);
    assert.equal(await page.textContent(feedback), 'Copied', `${clicked}: still within 700 ms`);
    await page.clock.runFor(1);
    assert.equal(await page.textContent(feedback), after, `${clicked}: after 700 ms`);
    assert.equal(await page.$$eval('.copied', (els) => els.length), 0);
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('two clicks within 700 ms end showing the value, never "Copied" or an empty text', async () => {
  const { page, errors } = await openPaused({ stored: null });
  await page.click('#t-m1');
  await page.clock.runFor(300);
  await page.click('#t-m1');
  assert.equal(await page.textContent('#t-m1'), 'Copied');
  await page.clock.runFor(400);
  assert.equal(await page.textContent('#t-m1'), '500.00 ms');
  await page.clock.runFor(300);
  assert.equal(await page.textContent('#t-m1'), '500.00 ms');
  // A redraw while the feedback shows leaves it in place; its end shows the tempo then in force.
  await page.click('#t-table tr:nth-child(9) td:nth-child(2)');
  await page.click('#t-m1');
  await page.fill('#t-bpm', '60');
  assert.equal(await page.textContent('#t-m1'), 'Copied');
  assert.equal(await page.textContent('#t-table tr:nth-child(9) td:nth-child(2)'), 'Copied');
  assert.equal(await page.$eval('#t-m1', (v) => v.closest('.metric').dataset.cv), '1000.00', 'the copy value is current at once');
  await page.clock.runFor(700);
  assert.equal(await page.textContent('#t-m1'), '1000.00 ms');
  assert.equal(await page.textContent('#t-table tr:nth-child(9) td:nth-child(2)'), '1000.00 ms');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('right-click copying, marks and ASCII names on elements the tools mark for it', async () => {
  // The dev page, so the test spells the names through the page's own `ascii`.
  const { page, errors } = await openPaused({ stored: null, path: '/dev.html' });
  await page.evaluate(async () => {
    const { ascii } = await import('/app/js/copy.js');
    document.querySelector('#tab-tempo').insertAdjacentHTML('beforeend',
      `<div class="chip" id="chord" data-ccv="${ascii('F♯m')}"><div class="b">ii</div><div class="a">F♯m</div></div>`
      + `<div class="chip" id="note" data-cv="${ascii('B♭')}" data-mark="✓"><div class="a">B♭</div></div>`);
    document.addEventListener('contextmenu', (e) => { window.menuShown = !e.defaultPrevented; });
  });
  await page.click('#chord', { button: 'right' });
  assert.equal(await clipboard(page), 'F#m');
  assert.equal(await page.textContent('#chord .a'), 'Copied');
  assert.equal(await page.evaluate(() => window.menuShown), false, 'no context menu over a right-click copy');
  await page.click('#t-table', { button: 'right' });
  assert.equal(await page.evaluate(() => window.menuShown), true, 'elsewhere the context menu is left alone');
  await page.click('#note');
  assert.equal(await clipboard(page), 'Bb');
  assert.equal(await page.textContent('#note .a'), '✓');
  await page.clock.runFor(700);
  assert.equal(await page.textContent('#note .a'), 'B♭');
  assert.equal(await page.textContent('#chord .a'), 'F♯m');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a value clicked straight after typing a tempo is copied, though the click also commits the field', async () => {
  const { page, errors } = await openPaused({ stored: null });
  const cases = [
    // tool, field, typed, committed by Enter first, cell clicked, clipboard
    ['tempo', '#t-bpm', '130', false, '#t-table tr:nth-child(9) td:nth-child(2)', '461.54'],
    ['tempo', '#t-bpm', '140', true, '#t-table tr:nth-child(9) td:nth-child(3)', '642.86'],
    ['space', '#s-bpm', '100', false, '#s-delays .chip:nth-child(2)', '450.0'],
  ];
  for (const [tool, field, typed, enter, cell, copied] of cases) {
    await page.click(`.tool[data-tool="${tool}"]`);
    await page.fill(field, typed);
    if (enter) await page.press(field, 'Enter');
    await page.click(cell);
    assert.equal(await clipboard(page), copied, `${typed} then ${cell}`);
    await page.clock.runFor(700);
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});
