// Peak resident memory of the browser during one drop of a 300 s 44.1 kHz stereo WAV on the
// page in headless Chromium: the sum of VmRSS over this process and its descendants (the
// browser's processes), sampled every 20 ms from /proc, against the same sum just before the
// drop. A measurement, not a test; Linux only.
//
//   node bench/detect_page_memory.mjs     (ORLENNA_PAGE: the bundled page, built with the engine)
import { readFileSync, readdirSync } from 'node:fs';
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';
import { clickTrackWav } from '../tests/fixtures/wav.mjs';
import { dropHeldFile, holdFile } from './page_drop.mjs';

// This process and every process below it.
function family(root) {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const parent = Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(pid));
    } catch { /* gone meanwhile */ }
  }
  const all = [];
  const walk = (pid) => { all.push(pid); for (const child of children.get(pid) ?? []) walk(child); };
  walk(root);
  return all;
}

const residentKiB = () => family(process.pid).reduce((sum, pid) => {
  try {
    return sum + Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return sum;
  }
}, 0);

const server = await startServer();
const browser = await launchBrowser();
try {
  const body = Buffer.from(clickTrackWav({ bpm: 124, seconds: 300, channels: 2 }));
  const { page } = await openPage(browser, { url: server.url, stored: null });
  page.setDefaultTimeout(600000);
  await holdFile(page, body, 'track.wav');
  const idle = residentKiB();
  let peak = idle;
  let running = true;
  const sampler = (async () => {
    while (running) {
      peak = Math.max(peak, residentKiB());
      await new Promise((r) => setTimeout(r, 20));
    }
  })();
  await dropHeldFile(page);
  running = false;
  await sampler;
  const mb = (kib) => Math.round(kib / 1024);
  console.log(`resident before the drop ${mb(idle)} MB, peak ${mb(peak)} MB, rise ${mb(peak - idle)} MB`);
} finally {
  await browser.close();
  await server.close();
}
