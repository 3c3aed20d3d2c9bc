// Serves the built page on loopback and drives it in Debian's Chromium through playwright-core.
//
//   /index.html   the bundled page, exactly what the desktop program embeds
//   /dev.html     the same markup loading the unbundled modules from /app/, so a test can
//                 `await import('/app/js/…')` and reach the very module instance the page runs
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const builtPage = process.env.ORLENNA_PAGE ?? join(root, 'build/page/index.html');
const devPage = process.env.ORLENNA_PAGE_DEV ?? join(root, 'build/page-dev/index.html');

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.wav': 'audio/wav',
};

export async function startServer() {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = null;
    if (path === '/' || path === '/index.html') file = builtPage;
    else if (path === '/dev.html') file = devPage;
    else if (path.startsWith('/app/')) {
      const candidate = normalize(join(root, path));
      if (candidate.startsWith(join(root, 'app') + '/')) file = candidate;
    } else if (path.startsWith('/fixtures/')) {
      const candidate = normalize(join(root, 'tests', path));
      if (candidate.startsWith(join(root, 'tests/fixtures') + '/')) file = candidate;
    }
    try {
      if (!file) throw new Error('not served');
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': MIME[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const url = `http://127.0.0.1:${server.address().port}`;
  return { url, close: () => new Promise((ok) => server.close(ok)) };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

// One fresh profile per call. `stored` (a text, or null for nothing) is put under the page's
// storage key before the first load only, so a reload sees what the page itself saved.
// `routes` maps an address pattern to the text of an HTML page served there instead, or to a
// playwright route handler.
export async function openPage(browser, { url, path = '/index.html', width = 1200, height = 800, stored, init, permissions, routes } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  if (permissions) await context.grantPermissions(permissions, { origin: url });
  for (const [pattern, answer] of Object.entries(routes ?? {})) {
    await context.route(pattern, typeof answer === 'function' ? answer
      : (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: answer }));
  }
  if (stored !== undefined) {
    await context.addInitScript((text) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      if (text === null) localStorage.removeItem('orlenna');
      else localStorage.setItem('orlenna', text);
    }, stored);
  }
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(url + path);
  return { page, context, errors };
}

// Starts a server and a browser for one test file, and closes both after it.
export function useBrowser(t) {
  const env = {};
  t.before(async () => {
    env.server = await startServer();
    env.browser = await launchBrowser();
    env.url = env.server.url;
  });
  t.after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  return env;
}
