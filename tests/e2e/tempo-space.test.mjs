// The Tempo and Space tools as drawn in the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';

const env = useBrowser(test);

const rows = (page, id) => page.$$eval(`#${id} tr`, (trs) => trs.map((tr) => ({
  cls: tr.className,
  cells: [...tr.children].map((c) => c.textContent),
  cvs: [...tr.children].map((c) => c.dataset.cv ?? null),
})));

test('the Tempo tool at 120 BPM: tiles, the thirteen-row matrix and its copy values', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: null });
  assert.deepEqual(await page.$$eval('#tab-tempo .metric', (els) => els.map((m) => [m.querySelector('.l').textContent, m.querySelector('.v').textContent, m.dataset.cv])),
    [['Quarter', '500.00 ms', '500.00'], ['1/8 dotted', '375.00 ms', '375.00'], ['1/16 Hz', '8.00', '8.00']]);
  const table = await rows(page, 't-table');
  assert.equal(table.length, 14);
  assert.deepEqual(table[0].cells, ['Note', 'Straight', 'Dotted', 'Triplet', 'Hz']);
  assert.deepEqual(table.slice(1).map((r) => r.cells[0]), ['32/1', '16/1', '8/1', '4/1', '2/1', '1/1', '1/2', '1/4', '1/8', '1/16', '1/32', '1/64', '1/128']);
  assert.deepEqual(table[8].cells, ['1/4', '500.00 ms', '750.00 ms', '333.33 ms', '2.00']);
  assert.deepEqual(table[8].cvs, [null, '500.00', '750.00', '333.33', '2.00']);
  assert.equal(table[6].cls, 'stripe whole-note');
  // The darker shade of teal (#1e6868), so that the text reads at 4.5:1.
  assert.equal(await page.$eval('#t-table tr.whole-note td', (td) => getComputedStyle(td).color), 'rgb(30, 104, 104)');
  assert.equal(await page.$$eval('#t-table td.copy', (tds) => tds.length), 13 * 4);
  // The detection panel stands between the tempo control and the matrix.
  assert.deepEqual(await page.$$eval('#tab-tempo > .panel', (ps) => ps.map((p) => p.id || p.querySelector('.ptitle')?.textContent)),
    ['Tempo Control', 't-detect', 'Subdivision Matrix']);
  assert.equal(await page.textContent('#tab-tempo .taphint'), 'Space');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the Space tool: reverb table, custom space saved and restored, delay chips in their order', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: '{"tab":"space"}' });
  const table = await rows(page, 's-table');
  assert.deepEqual(table[0].cells, ['Space', 'Pre-delay', 'Decay', 'Total']);
  assert.deepEqual(table[3].cvs, [null, '31.3', '1968.8', '2000.0']);
  assert.equal(await page.textContent('#s-table tr:nth-child(5) .rowsub'), 'ballad vocals, pads · 2 bars · pre 1/32');
  const custom = () => page.$$eval('#s-cpre, #s-cdec, #s-ctot', (els) => els.map((e) => e.querySelector('.v').textContent));
  const on = () => page.$$eval('#s-bars button.on, #s-pre button.on', (els) => els.map((e) => e.textContent));
  assert.deepEqual(await custom(), ['31.3 ms', '1968.8 ms', '2000.0 ms']);
  assert.deepEqual(await on(), ['1', '1/64']);
  await page.click('#s-bars button:has-text("¼")');
  await page.click('#s-pre button:has-text("1/16")');
  assert.deepEqual(await on(), ['¼', '1/16']);
  assert.deepEqual(await custom(), ['125.0 ms', '375.0 ms', '500.0 ms']);
  assert.deepEqual(await page.$eval('#s-ctot', (el) => el.dataset.cv), '500.0');
  await page.reload();
  assert.deepEqual(await on(), ['¼', '1/16']);
  const saved = JSON.parse(await page.evaluate(() => localStorage.getItem('orlenna')));
  assert.deepEqual([saved.cBars, saved.cPre], [0.25, 16]);
  assert.deepEqual(await page.$$eval('#s-delays .chip', (cs) => cs.map((c) => [c.querySelector('.b').textContent, c.querySelector('.a').textContent, c.dataset.cv])), [
    ['1/4', '500.0 ms', '500.0'], ['1/8D', '375.0 ms', '375.0'], ['1/8', '250.0 ms', '250.0'], ['1/8T', '166.7 ms', '166.7'],
    ['1/16D', '187.5 ms', '187.5'], ['1/16', '125.0 ms', '125.0'], ['1/32', '62.5 ms', '62.5'],
  ]);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a tempo typed in the Space tool redraws the Tempo tool and the summary', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: '{"tab":"space"}' });
  await page.fill('#s-bpm', '60');
  assert.deepEqual(await page.$$eval('#tab-space .metric .v', (els) => els.map((e) => e.textContent)), ['4000.0 ms', '1000.0 ms', '62.5 ms']);
  assert.equal(await page.textContent('#t-m1'), '1000.00 ms');
  assert.equal(await page.inputValue('#t-bpm'), '60');
  assert.equal(await page.textContent('#summary'), 'A4 = 440 Hz\n60 BPM = 1000 ms');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('in a narrow window the tools fit the width and their tables scroll inside their panels', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, width: 390, height: 844, stored: null });
  for (const tool of ['tempo', 'space']) {
    await page.click(`.tool[data-tool="${tool}"]`);
    const overflow = await page.$eval('.content', (el) => el.scrollWidth - el.clientWidth);
    assert.equal(overflow, 0, `${tool}: nothing sticks out of the page`);
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});
