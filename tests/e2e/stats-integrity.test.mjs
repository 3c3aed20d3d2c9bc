// A page built with an analytics address runs the client only when it matches the configured hash.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { launchBrowser } from './harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const ORIGIN = 'http://orlenna.test';
const CLIENT_URL = 'https://stats.invalid/script.js';
// Like the real client, it reads the website identifier from its own tag.
const CLIENT = 'const website = document.currentScript.dataset.websiteId;'
  + ' window.umami = { track(build) { (window.sent ??= []).push(build({ website })); } };';
const sri = (text) => `sha384-${createHash('sha384').update(text).digest('base64')}`;

let browser;
let dir;
test.before(async () => {
  browser = await launchBrowser();
  dir = await mkdtemp(join(tmpdir(), 'orlenna-stats-'));
});
test.after(async () => {
  await browser?.close();
  await rm(dir, { recursive: true, force: true });
});

async function buildWith(name, integrity) {
  const out = join(dir, `${name}.html`);
  await promisify(execFile)(process.execPath, [join(root, 'app/build.mjs'), '--out', out], {
    env: { ...process.env, ORLENNA_STATS_SRC: CLIENT_URL, ORLENNA_STATS_ID: 'site-1', ORLENNA_STATS_SRI: integrity },
  });
  return readFile(out, 'utf8');
}

async function open(html) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  await context.route(`${ORIGIN}/**`, (route) => route.fulfill({ contentType: 'text/html', body: html }));
  await context.route(CLIENT_URL, (route) => route.fulfill({
    contentType: 'text/javascript', body: CLIENT, headers: { 'access-control-allow-origin': '*' },
  }));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(`${ORIGIN}/index.html`, { waitUntil: 'load' });
  return { page, context, errors };
}

test('the client whose hash matches runs and receives the page view', async () => {
  const { page, context, errors } = await open(await buildWith('good', sri(CLIENT)));
  await page.waitForFunction(() => window.sent?.length === 1);
  assert.deepEqual(await page.evaluate(() => window.sent), [{ website: 'site-1', url: '/index.html', title: 'Orlenna Calculator' }]);
  assert.equal(await page.$eval('script[data-website-id]', (s) => s.dataset.autoTrack), 'false');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a client that does not match its hash never runs, and the tools carry on', async () => {
  const { page, context, errors } = await open(await buildWith('bad', sri(`${CLIENT} `)));
  await page.click('#t-m1');
  assert.equal(await page.textContent('#t-m1'), 'Copied');
  assert.equal(await page.evaluate(() => typeof window.umami), 'undefined');
  assert.equal(await page.evaluate(() => window.sent), undefined);
  assert.deepEqual(errors, []);
  await context.close();
});
