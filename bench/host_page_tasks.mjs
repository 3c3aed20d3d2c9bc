// The page's thread while the desktop program analyses a dropped file: the longest task (Long Tasks
// API) from the drop until the program's answer arrives, and while the answer is shown and the
// preview made ready. The program is stood in for by routes in headless Chromium, answering after
// DELAY ms with a result, then the overview and the preview's audio as the page asks for them, and
// its progress meanwhile. A measurement, not a test.
//
//   node bench/host_page_tasks.mjs [--runs 5] [--delay 1500]   (ORLENNA_PAGE: the bundled page)
import { parseArgs } from 'node:util';
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';
import { clickTrackWav } from '../tests/fixtures/wav.mjs';

const { values } = parseArgs({ options: { runs: { type: 'string', default: '5' }, delay: { type: 'string', default: '1500' } } });
const RUNS = Number(values.runs);
const DELAY = Number(values.delay);

const watch = `window.__tasks = [];
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) window.__tasks.push({ start: e.startTime, end: e.startTime + e.duration, ms: e.duration });
}).observe({ type: 'longtask' });`;

const server = await startServer();
const browser = await launchBrowser();
const peaks = Array.from({ length: 1600 }, (_, i) => Math.abs(Math.sin(i / 7)));
const wav = Buffer.from(clickTrackWav({ bpm: 120, seconds: 300, channels: 2 }));
const waiting = [];
const longest = [];
for (let run = 0; run < RUNS; run++) {
  const { page, context } = await openPage(browser, { url: server.url, stored: null, init: watch });
  await page.route('**/dropped/', (r) => r.fulfill({ json: [{ token: 't1', name: 'song.wav' }] }));
  await page.route('**/progress/t1', (r) => r.fulfill({ json: { read: 0.5 } }));
  await page.route('**/analysis/t1', async (r) => {
    await new Promise((done) => setTimeout(done, DELAY));
    await page.evaluate(() => { window.__answered = performance.now(); });
    await r.fulfill({ json: { ok: true, duration: 300, result: { bpm: 120, beatOffset: 0.1, downbeat: 0, confidence: 0.8, snapped: null, alternatives: [60] } } });
  });
  await page.route('**/overview/t1', (r) => r.fulfill({ body: Buffer.from(new Float32Array(peaks).buffer) }));
  // The preview's audio: the WAV's samples after its 44-byte header, as the program decodes them.
  await page.route('**/preview/t1', (r) => r.fulfill({ json: { ok: true, sampleRate: 44100, channels: 2, frames: 300 * 44100 } }));
  await page.route(/\/preview\/t1\/\d+\/\d+$/, (r) => {
    const [first, count] = r.request().url().split('/').slice(-2).map(Number);
    const frames = Math.max(0, Math.min(count, 300 * 44100 - first));
    const planes = new Float32Array(2 * frames);
    for (let i = 0; i < frames; i++) {
      for (let c = 0; c < 2; c++) planes[c * frames + i] = wav.readInt16LE(44 + 4 * (first + i) + 2 * c) / 32768;
    }
    return r.fulfill({ body: Buffer.from(planes.buffer), contentType: 'application/octet-stream' });
  });
  await page.waitForTimeout(2000); // past the page's own start
  const dropped = await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/uri-list', 'file:///music/song.wav');
    const t = performance.now();
    document.getElementById('t-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    return t;
  });
  await page.waitForFunction(() => document.getElementById('t-det').textContent === '120');
  await page.waitForTimeout(1500); // the preview is made ready behind the result
  const { tasks, answered } = await page.evaluate(() => ({ tasks: window.__tasks, answered: window.__answered }));
  const during = tasks.filter((t) => t.end > dropped && t.start < answered).map((t) => t.ms);
  const after = tasks.filter((t) => t.start >= answered).map((t) => t.ms);
  waiting.push(Math.max(0, ...during));
  longest.push(Math.max(0, ...after));
  await context.close();
}
await browser.close();
await server.close();
const fmt = (list) => list.map((ms) => Math.round(ms)).join(', ');
console.log(`longest task on the page's thread while the program analyses (${DELAY} ms): ${fmt(waiting)} ms (0 = none over 50 ms)`);
console.log(`longest task while the answer is shown and the preview made ready: ${fmt(longest)} ms`);
