// Rhythm timing in headless Chromium: how late each tick is scheduled against the ideal grid.
//
//   node bench/rhythm_timing.mjs [steps=200] [bpm=400] [note=16]      (SHOW=1 prints the first ticks)
//   ORLENNA_PAGE=other.html node bench/rhythm_timing.mjs             (another build of the page)
//
// The page plays the pattern on its real audio context. Every oscillator start time (seconds on the
// audio clock) is captured; lateness of tick i = its start − (first start + i × step). The timer's
// own lateness (performance.now() at each tick against the same grid) is shown beside it.
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';

const [steps = 200, bpm = 400, note = 16] = process.argv.slice(2).map(Number);

const capture = () => {
  window.__starts = [];
  const Ctor = window.AudioContext;
  const make = Ctor.prototype.createOscillator;
  Ctor.prototype.createOscillator = function () {
    const osc = make.call(this);
    const start = osc.start.bind(osc);
    osc.start = (when) => {
      window.__starts.push({ audio: when, clock: this.currentTime, wall: performance.now() });
      start(when);
    };
    return osc;
  };
};

const server = await startServer();
const browser = await launchBrowser();
const { page } = await openPage(browser, {
  url: server.url,
  stored: JSON.stringify({ tab: 'rhythm', bpm, eNote: note, eN: 16, eK: 5 }),
  init: `(${capture})();`,
});
const stepMs = ((60000 / bpm) * 4) / note;
await page.click('#r-play');
await page.waitForFunction((n) => window.__starts.length >= n, steps, { timeout: steps * stepMs * 3 + 5000, polling: 50 });
await page.click('#r-play');
const starts = (await page.evaluate(() => window.__starts)).slice(0, steps);
if (process.env.SHOW) console.log(starts.slice(0, 12).map((s) => [s.audio, s.clock, s.wall].map((x) => x.toFixed(4)).join(" ")).join("\n"));
await browser.close();
await server.close();

const stats = (lateMs) => {
  const sorted = [...lateMs].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return { median: median.toFixed(2), worst: sorted.at(-1).toFixed(2), earliest: sorted[0].toFixed(2) };
};
const audioLate = starts.map((s, i) => (s.audio - starts[0].audio) * 1000 - i * stepMs);
const wallLate = starts.map((s, i) => s.wall - starts[0].wall - i * stepMs);
const gaps = starts.slice(1).map((s, i) => (s.audio - starts[i].audio) * 1000);
console.log(`${steps} ticks at ${bpm} BPM, 1/${note} steps (${stepMs} ms)`);
console.log('tick start on the audio clock vs grid (ms):', stats(audioLate));
console.log('timer firing vs grid (ms):            ', stats(wallLate));
const jitter = gaps.map((g) => Math.abs(g - stepMs));
console.log('|step-to-step gap − step| on the audio clock (ms):', stats(jitter), 'gaps off by > 1 ms:', jitter.filter((j) => j > 1).length);
const load = (await import('node:os')).loadavg()[0];
console.log(`load average while measuring: ${load.toFixed(1)}`);
