import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';

const env = useBrowser(test);

async function open(stored = {}) {
  const { page, errors } = await openPage(env.browser, {
    url: env.url,
    stored: JSON.stringify({ tab: 'pitch', ...stored }),
    permissions: ['clipboard-read', 'clipboard-write'],
  });
  await page.clock.install();
  return { page, errors };
}

const tiles = (page) => page.$$eval('#p-m1, #p-m2, #p-m3', (els) => els.map((el) => el.textContent));
const savedA4 = async (page) => JSON.parse(await page.evaluate(() => localStorage.getItem('orlenna'))).a4;
const cell = (page, row, col) => page.textContent(`#p-table tbody tr:nth-child(${row + 1}) td:nth-child(${col + 2})`);

test('the A4 field applies while typing, clamps on commit, falls back to 440, and redraws everything', async () => {
  const { page, errors } = await open();
  assert.deepEqual(await tiles(page), ['440.0', '261.6', '220.0']);

  await page.fill('#p-a4', '');
  await page.type('#p-a4', '442.5');
  assert.deepEqual(await tiles(page), ['442.5', '263.1', '221.3']);
  assert.equal(await savedA4(page), 442.5);
  assert.equal(await page.textContent('#summary'), 'A4 = 442.5 Hz\n120 BPM = 500 ms');
  await page.click('#tab-pitch h2');
  assert.equal(await page.inputValue('#p-a4'), '442.5');

  await page.fill('#p-a4', '');
  await page.type('#p-a4', '390');
  assert.equal(await savedA4(page), 442.5, '390 is out of range while typing');
  await page.press('#p-a4', 'Enter');
  assert.equal(await savedA4(page), 400);
  assert.equal((await tiles(page))[1], '237.8');

  await page.fill('#p-a4', '');
  await page.click('#tab-pitch h2'); // committing an empty field
  assert.equal(await savedA4(page), 440);
  assert.equal(await page.inputValue('#p-a4'), '440');

  await page.fill('#p-slider', '480');
  assert.equal(await savedA4(page), 480);
  assert.deepEqual(await tiles(page), ['480.0', '285.4', '240.0']);
  assert.equal(await cell(page, 11, 8), '8620.5');
  assert.equal(await page.inputValue('#p-a4'), '480');
  assert.match(await page.getAttribute('#p-slider', 'style'), /--fill:\s*100\.000%/);

  await page.click('#p-reset');
  assert.equal(await savedA4(page), 440);
  assert.equal(await page.inputValue('#p-slider'), '440');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the matrix: octave-4 header teal, A4 highlighted at every pitch, a click copies the shown value', async () => {
  const { page, errors } = await open({ a4: 432 });
  const look = await page.evaluate(() => {
    const head = document.querySelectorAll('#p-table thead th');
    const a4 = document.querySelector('#p-table tbody tr:nth-child(10) td:nth-child(6)');
    const s = getComputedStyle(a4);
    return {
      head: [...head].map((th) => th.textContent).join(' '),
      oct4: getComputedStyle(head[5]).color,
      a4: [a4.textContent, s.color, s.fontWeight, s.backgroundColor],
      rows: document.querySelectorAll('#p-table tbody tr').length,
      striped: [...document.querySelectorAll('#p-table tbody tr')].map((tr) => (tr.classList.contains('stripe') ? 1 : 0)).join(''),
      sharp: getComputedStyle(document.querySelector('#p-table tbody tr:nth-child(2) td')).color,
    };
  });
  assert.deepEqual(look, {
    head: 'Note 0 1 2 3 4 5 6 7 8',
    // Text in the darker shade of teal (#1e6868), so that it reads at 4.5:1.
    oct4: 'rgb(30, 104, 104)',
    a4: ['432.0', 'rgb(30, 104, 104)', '700', 'rgba(41, 140, 140, 0.14)'],
    rows: 12,
    striped: '010101010101',
    sharp: 'rgb(92, 88, 79)',
  });
  assert.equal(await cell(page, 0, 4), '256.9');

  await page.clock.pauseAt(Date.now() + 1000);
  await page.click('#p-table tbody tr:nth-child(1) td:nth-child(6)');
  assert.equal(await cell(page, 0, 4), 'Copied');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '256.9');
  await page.clock.runFor(700);
  assert.equal(await cell(page, 0, 4), '256.9');

  // A value that changes while its cell shows the feedback is the one shown when it ends.
  await page.click('#p-table tbody tr:nth-child(1) td:nth-child(6)');
  await page.fill('#p-slider', '440');
  assert.equal(await cell(page, 0, 4), 'Copied');
  await page.clock.runFor(700);
  assert.equal(await cell(page, 0, 4), '261.6');

  await page.click('.metric:has(#p-m3)');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '220.0');
  assert.deepEqual(errors, []);
  await page.context().close();
});
