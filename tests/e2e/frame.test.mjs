import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { TOOL_IDS as TOOLS } from '../../app/js/registry.js';

const env = useBrowser(test);

const active = (page) => page.evaluate(() => ({
  entries: [...document.querySelectorAll('.tool.active')].map((el) => el.dataset.tool),
  sections: [...document.querySelectorAll('section.tab.active')].map((el) => el.id),
  visible: [...document.querySelectorAll('section.tab')].filter((el) => el.offsetParent !== null).map((el) => el.id),
}));

test('empty storage opens the Tempo tool with the summary at 120 BPM and 440 Hz', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: null });
  assert.deepEqual(await active(page), { entries: ['tempo'], sections: ['tab-tempo'], visible: ['tab-tempo'] });
  assert.equal(await page.textContent('#summary'), 'A4 = 440 Hz\n120 BPM = 500 ms');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('switching tools moves the active classes, saves the tool and restores it after a reload', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: null });
  for (const tool of TOOLS) {
    await page.click(`.tool[data-tool="${tool}"]`);
    assert.deepEqual(await active(page), { entries: [tool], sections: [`tab-${tool}`], visible: [`tab-${tool}`] }, tool);
  }
  await page.click('.tool[data-tool="rhythm"]');
  await page.click('.tool[data-tool="rhythm"]'); // the active entry again: still saved and redrawn
  const saved = JSON.parse(await page.evaluate(() => localStorage.getItem('orlenna')));
  assert.equal(saved.tab, 'rhythm');
  await page.reload();
  assert.deepEqual((await active(page)).entries, ['rhythm']);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('corrupt or odd storage gives the defaults with no error shown', async () => {
  for (const stored of ['{"tab":', 'null', '{"tab":"mixer","bpm":90}', '{"bpm":"fast","a4":1e9}']) {
    const { page, errors } = await openPage(env.browser, { url: env.url, stored });
    assert.deepEqual((await active(page)).entries, ['tempo'], stored);
    const second = stored.includes('90') ? '90 BPM = 666.7 ms' : '120 BPM = 500 ms';
    assert.equal(await page.textContent('#summary'), `A4 = 440 Hz\n${second}`, stored);
    assert.deepEqual(errors, [], stored);
    await page.context().close();
  }
});

test('the narrow layout applies at 760 px and the wide one at 761 px', async () => {
  const layout = async (width) => {
    const { page } = await openPage(env.browser, { url: env.url, width, height: 800, stored: null });
    const result = await page.evaluate(() => ({
      direction: getComputedStyle(document.querySelector('.app')).flexDirection,
      summary: getComputedStyle(document.getElementById('summary')).display,
      description: getComputedStyle(document.querySelector('.tool .td')).display,
    }));
    await page.context().close();
    return result;
  };
  assert.deepEqual(await layout(760), { direction: 'column', summary: 'none', description: 'none' });
  assert.deepEqual(await layout(761), { direction: 'row', summary: 'block', description: 'block' });
});

test('the donation link opens a new browsing context with no way back to the page', async () => {
  const { page } = await openPage(env.browser, { url: env.url, stored: null });
  const link = await page.$eval('a.donate', (a) => ({ target: a.target, rel: a.rel, label: a.getAttribute('aria-label'), href: a.href }));
  assert.equal(link.target, '_blank');
  assert.match(link.rel, /noopener/);
  assert.equal(link.label, 'Buy me a coffee');
  assert.match(link.href, /^https:\/\//);
  await page.context().close();
});

test('in the narrow layout the active tool pill is scrolled into sight', async () => {
  const { page } = await openPage(env.browser, { url: env.url, width: 390, height: 844, stored: '{"tab":"harmony"}' });
  const inSight = () => page.$eval('.tool.active', (el) => {
    const r = el.getBoundingClientRect();
    return r.left >= 0 && r.right <= window.innerWidth;
  });
  assert.equal(await inSight(), true);
  await page.$eval('.tools', (row) => { row.scrollLeft = 0; });
  await page.click('.tool[data-tool="tempo"]');
  await page.$eval('.tools', (row) => { row.scrollLeft = row.scrollWidth; });
  await page.evaluate(() => document.querySelector('.tool[data-tool="tempo"]').click());
  assert.equal(await inSight(), true);
  await page.context().close();
});
