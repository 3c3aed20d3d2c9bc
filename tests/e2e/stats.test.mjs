// Usage statistics against a stand-in analytics client that records what it would send.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { useBrowser, openPage } from './harness.mjs';

const env = useBrowser(test);
const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const CLIENT_URL = 'https://stats.invalid/script.js';

// Only a page built with an analytics address offers the switch. Its client never loads here (the
// stand-in below plays it), so the integrity value is a placeholder.
let configured;
test.before(async () => {
  const dir = await mkdtemp(join(tmpdir(), 'orlenna-stats-page-'));
  const out = join(dir, 'index.html');
  await promisify(execFile)(process.execPath, [join(root, 'app/build.mjs'), '--out', out], {
    env: { ...process.env, ORLENNA_STATS_SRC: CLIENT_URL, ORLENNA_STATS_ID: 'site-1', ORLENNA_STATS_SRI: 'sha384-placeholder' },
  });
  configured = await readFile(out, 'utf8');
  await rm(dir, { recursive: true, force: true });
});
const configuredRoutes = () => ({
  [`${env.url}/stats.html`]: configured,
  [CLIENT_URL]: (route) => route.abort(),
});

// The stand-in: `umami` appears when the test calls window.clientArrives(); every read of it is counted,
// and every payload the page builds from the client's default one is recorded.
function standIn() {
  window.reads = 0;
  window.sent = [];
  let client;
  window.clientArrives = () => {
    client = { track: (build) => window.sent.push(build({ website: 'w', hostname: 'h', url: '/leak/C:/Users/me', title: 't' })) };
  };
  Object.defineProperty(window, 'umami', { configurable: true, get() { window.reads += 1; return client; } });
}

async function openPaused(opts) {
  const opened = await openPage(env.browser, {
    url: env.url, path: '/stats.html', routes: configuredRoutes(), init: opts.extraInit ?? standIn, ...opts,
  });
  if (opts.extraInit) await opened.context.addInitScript(standIn);
  await opened.page.clock.install({ time: 0 });
  await opened.page.clock.pauseAt(1000);
  await opened.page.reload();
  return opened;
}
const sent = (page) => page.evaluate(() => window.sent);
const reads = (page) => page.evaluate(() => window.reads);

test('one page view per load, retried every 800 ms until the client appears', async () => {
  const { page, errors } = await openPaused({ stored: null });
  assert.equal(await reads(page), 1, 'tried at load');
  await page.clock.runFor(799);
  assert.equal(await reads(page), 1);
  await page.clock.runFor(1);
  assert.equal(await reads(page), 2, 'again 800 ms later');
  await page.clock.runFor(1600);
  assert.equal(await reads(page), 4);
  await page.evaluate(() => window.clientArrives());
  assert.deepEqual(await sent(page), []);
  await page.clock.runFor(800);
  const path = new URL(page.url()).pathname;
  assert.deepEqual(await sent(page), [{ website: 'w', hostname: 'h', url: path, title: 'Orlenna Calculator' }]);
  await page.clock.runFor(8000);
  assert.equal((await sent(page)).length, 1, 'no second page view');
  await page.reload();
  assert.equal((await sent(page)).length, 0, 'a fresh page');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('events carry the page path and their name', async () => {
  const { page, errors } = await openPaused({ stored: null });
  await page.evaluate(() => window.clientArrives());
  await page.clock.runFor(800);
  await page.click('#t-m1');
  await page.click('.tool[data-tool="space"]');
  await page.click('#s-tap');
  await page.clock.runFor(400);
  await page.click('#s-tap');
  const path = new URL(page.url()).pathname;
  const events = (await sent(page)).slice(1);
  assert.deepEqual(events.map((e) => e.name), ['copy', 'tool-space', 'tap-tempo']);
  for (const e of events) assert.deepEqual(e, { website: 'w', hostname: 'h', url: path, title: 't', name: e.name });
  assert.equal(await page.evaluate(async () => (await import('/app/js/stats.js')).statUrl()), path);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('switched off: "turn on", nothing sent, and still so after a reload', async () => {
  const { page, errors } = await openPaused({ stored: null });
  assert.equal(await page.textContent('#stats-toggle'), 'turn off');
  await page.click('#stats-toggle');
  assert.equal(await page.textContent('#stats-toggle'), 'turn on');
  await page.evaluate(() => window.clientArrives());
  await page.clock.runFor(4000);
  await page.click('#t-m1');
  await page.click('.tool[data-tool="rhythm"]');
  assert.deepEqual(await sent(page), [], 'the pending page view gave up once switched off');
  await page.reload();
  assert.equal(await page.textContent('#stats-toggle'), 'turn on');
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('orlenna')).statsOff), true);
  await page.click('#stats-toggle');
  assert.equal(await page.textContent('#stats-toggle'), 'turn off');
  await page.evaluate(() => window.clientArrives());
  await page.click('.tool[data-tool="tempo"]');
  assert.deepEqual((await sent(page)).map((e) => e.name), ['tool-tempo'], 'switching on lets the next event through');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('Do Not Track: the switch reads "off (Do Not Track)", ignores clicks, and nothing is ever sent', async () => {
  const { page, errors } = await openPaused({
    stored: null,
    extraInit: () => Object.defineProperty(Navigator.prototype, 'doNotTrack', { configurable: true, get: () => '1' }),
  });
  await page.evaluate(() => window.clientArrives());
  assert.equal(await page.textContent('#stats-toggle'), 'off (Do Not Track)');
  await page.click('#stats-toggle', { force: true });
  await page.evaluate(() => document.getElementById('stats-toggle').click());
  assert.equal(await page.textContent('#stats-toggle'), 'off (Do Not Track)');
  assert.equal(await page.evaluate(() => localStorage.getItem('orlenna')), null, 'the click changed nothing');
  await page.clock.runFor(4000);
  await page.click('#t-m1');
  await page.click('.tool[data-tool="space"]');
  assert.deepEqual(await sent(page), []);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a copy sends "copy" even when the clipboard write fails', async () => {
  const { page, errors } = await openPaused({
    stored: null,
    extraInit: () => { navigator.clipboard.writeText = () => Promise.reject(new Error('denied')); },
  });
  await page.evaluate(() => window.clientArrives());
  await page.click('#t-m2');
  assert.equal(await page.textContent('#t-m2'), 'Copied');
  assert.deepEqual((await sent(page)).map((e) => e.name), ['copy']);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('with no address configured: no analytics script tag, and a privacy line that says nothing is collected', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: null });
  assert.equal(await page.$$eval('script[src], script[data-website-id]', (els) => els.length), 0);
  assert.equal(await page.textContent('.privacy'), 'nothing is collected · no cookies');
  assert.equal(await page.$$eval('.privacy button, .privacy a, #stats-toggle', (els) => els.length), 0);
  await page.click('.tool[data-tool="rhythm"]');
  assert.deepEqual(errors, []);
  await page.context().close();
});
