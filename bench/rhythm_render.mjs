// renderAll() and renderRhythm() cost in headless Chromium, with the Rhythm tool showing.
//
//   node bench/rhythm_render.mjs [runs=300]
//
// Uses the unbundled page so that the page's own render modules are reached; measures each call
// with performance.now() after a warm-up, with a 16-step pattern drawn and a step ringed.
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] ?? 300);
const server = await startServer();
const browser = await launchBrowser();
const { page } = await openPage(browser, {
  url: server.url,
  path: '/dev.html',
  stored: JSON.stringify({ tab: 'rhythm', eN: 16, eK: 7, eR: 2 }),
});
const result = await page.evaluate(async (n) => {
  const { renderAll } = await import('/app/js/render.js');
  const { renderRhythm } = await import('/app/js/tools/rhythm.js');
  const { S } = await import('/app/js/state.js');
  S.eStep = 5; // as while playing
  const median = (fn) => {
    for (let i = 0; i < 30; i++) fn();
    const times = [];
    for (let i = 0; i < n; i++) {
      const t = performance.now();
      fn();
      times.push(performance.now() - t);
    }
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(n / 2)].toFixed(3), p95: times[Math.floor(n * 0.95)].toFixed(3) };
  };
  return { renderAll: median(renderAll), renderRhythm: median(renderRhythm) };
}, runs);
console.log(`${runs} calls each (ms):`, result);
console.log(`load average while measuring: ${(await import('node:os')).loadavg()[0].toFixed(1)}`);
await browser.close();
await server.close();
