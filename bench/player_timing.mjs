// The four players (metronome, overtone sweep, temperament scale, progression) in headless
// Chromium on the real audio context: how far each sound's start lies from its grid
// (t0 + k × period), with the page's main thread stalled or not.
//
//   node bench/player_timing.mjs [events=40] [busyMs=0]          (SHOW=1 prints the first starts)
//   ORLENNA_PAGE=other.html node bench/player_timing.mjs      (another build of the page)
//
// busyMs > 0 keeps the main thread busy that long out of every busyMs + 10 ms, so the players'
// timer wakes up late and unevenly. Every oscillator start time (seconds on the audio clock) is
// captured; a chord's three voices are strummed, so only its root counts.
import { readFileSync } from 'node:fs';
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';

const [events = 40, busyMs = 0] = process.argv.slice(2).map(Number);

const capture = (busy) => {
  window.__starts = [];
  const Ctor = window.AudioContext;
  const make = Ctor.prototype.createOscillator;
  Ctor.prototype.createOscillator = function () {
    const osc = make.call(this);
    const start = osc.start.bind(osc);
    osc.start = (when) => {
      window.__starts.push({ when, placedAt: this.currentTime });
      start(when);
    };
    return osc;
  };
  if (busy > 0) {
    window.addEventListener('load', () => setInterval(() => {
      const until = performance.now() + busy;
      while (performance.now() < until);
    }, busy + 10));
  }
};

// name, stored state, play button, period (s), voices per event, events in a run (0: a loop),
// the state field that is true while it plays
const PLAYERS = [
  ['metronome 120 BPM 1/16', { tab: 'rhythm', bpm: 120, eN: 8, eK: 3, eNote: 16 }, '#r-play', 0.125, 1, 0, 'ePlaying'],
  ['overtone sweep', { tab: 'overtones' }, '#h-sweep', 0.22, 1, 16, 'hSweeping'],
  ['temperament scale 53-TET', { tab: 'temperament', tetN: 53 }, '#et-play', 0.3, 1, 54, 'tetPlaying'],
  ['progression 240 BPM', { tab: 'harmony', bpm: 240, prog: [0, 4, 5, 3] }, '#f-play', 0.5, 3, 0, 'pPlaying'],
];

const server = await startServer();
const browser = await launchBrowser();
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
console.log(`busy ${busyMs} ms of every ${busyMs + 10} ms on the main thread; load average ${load()}`);
try {
  for (const [name, stored, button, periodS, perEvent, runLength, playing] of PLAYERS) {
    const { page, context } = await openPage(browser, { url: server.url, stored: JSON.stringify(stored), init: `(${capture})(${busyMs});` });
    const want = Math.min(events, runLength || events);
    await page.click(button);
    // A run ends early by the events a stall made it skip.
    await page.waitForFunction(([n, field]) => window.__starts.length >= n || !window.S[field], [want * perEvent, playing],
      { timeout: want * periodS * 4000 + 10000, polling: 50 });
    const starts = (await page.evaluate(() => window.__starts)).filter((_, i) => i % perEvent === 0).slice(0, want);
    if (process.env.SHOW) console.log(starts.slice(0, 4));
    await context.close();
    // The first sound starts at once, at the time read from the clock on the click (later by as
    // long as the machine took between reading it and starting the sound); the later ones are
    // placed ahead on the grid it anchors. The grid is taken from the second sound.
    const anchor = starts[1].when - periodS * Math.round((starts[1].when - starts[0].when) / periodS);
    const offMs = starts.slice(1).map((s) => {
      const periods = (s.when - anchor) / periodS;
      return Math.abs(periods - Math.round(periods)) * periodS * 1000;
    });
    const skipped = Math.round((starts.at(-1).when - anchor) / periodS) + 1 - starts.length;
    const aheadMs = starts.slice(1).map((s) => (s.when - s.placedAt) * 1000).sort((a, b) => a - b);
    console.log(`  ${name.padEnd(26)} ${starts.length} sounds: first ${((starts[0].when - anchor) * 1000).toFixed(1)} ms after its time;`
      + ` the rest worst ${Math.max(...offMs).toFixed(4)} ms off the grid, ${skipped} skipped,`
      + ` placed ${aheadMs[0].toFixed(1)} to ${aheadMs.at(-1).toFixed(1)} ms ahead`);
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`load average after: ${load()}`);
