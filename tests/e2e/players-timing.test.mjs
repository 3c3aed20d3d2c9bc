import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, voices, audioLog } from './audio-recorder.mjs';

const env = useBrowser(test);

// The page's main thread is kept busy 40 ms out of every 50, in real time: the players' timer
// wakes up late and unevenly, as on a loaded machine. The recording audio clock runs on.
const stallTheTimer = () => {
  window.addEventListener('load', () => {
    setInterval(() => {
      const until = performance.now() + 40;
      while (performance.now() < until);
    }, 50);
  });
};

// tool, stored state, play button, period (s), voices per event, events to wait for
const PLAYERS = [
  ['metronome', { tab: 'rhythm', eN: 8, eK: 3, eNote: 16 }, '#r-play', 0.125, 1, 12],
  ['sweep', { tab: 'overtones' }, '#h-sweep', 0.22, 1, 8],
  ['scale', { tab: 'temperament', tetN: 12 }, '#et-play', 0.3, 1, 6],
  ['progression', { tab: 'harmony', bpm: 240, prog: [0, 4, 5, 3] }, '#f-play', 0.5, 3, 4],
];

for (const [name, stored, button, periodS, perEvent, events] of PLAYERS) {
  test(`${name}: every sound starts exactly on its grid while the timer stalls`, async () => {
    const { page, errors } = await openPage(env.browser, {
      url: env.url,
      stored: JSON.stringify(stored),
      init: `${recordAudio({ follow: true })}(${stallTheTimer})();`,
    });
    await page.click(button);
    await page.waitForFunction((n) => window.__audio.voices().length >= n, events * perEvent, { timeout: 20_000, polling: 20 });
    // Read at once: a finite run may have ended by now, and a click would start it again.
    const starts = (await voices(page)).filter((_, i) => i % perEvent === 0).map((v) => v.start);
    assert.ok(starts.length >= events, `${starts.length} sounds`);
    // On the grid: a whole number of periods after the second sound, the first one placed ahead.
    // (A stall longer than the look-ahead skips events rather than shift the grid, so the count
    // is not checked against the time.) The first starts at once, on the click: at the time the
    // player read from the clock, unless the machine took long to start the sound.
    const anchor = starts[1] - periodS * Math.round((starts[1] - starts[0]) / periodS);
    const offGridMs = starts.map((t) => {
      const periods = (t - anchor) / periodS;
      return Math.abs(periods - Math.round(periods)) * periodS * 1000;
    });
    assert.ok(Math.max(...offGridMs.slice(1)) < 1e-6, `${name}: starts off the grid by ${offGridMs.map((ms) => ms.toFixed(3))} ms`);
    assert.ok(starts[0] - anchor > -1e-9 && starts[0] - anchor < 0.05, `${name}: the first sound ${starts[0] - anchor} s after its time`);
    // Each sound after the first (which starts at once) was placed before its time came.
    const oscillators = (await audioLog(page)).nodes.filter((n) => n.kind === 'oscillator').slice(perEvent);
    const late = oscillators.filter((n) => n.at > n.start + 1e-9);
    assert.deepEqual(late.map((n) => [n.at, n.start]), []);
    assert.deepEqual(errors, []);
    await page.context().close();
  });
}
