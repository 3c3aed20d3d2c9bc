// How long renderAll() takes with the Pitch, Temperament and Overtones tools drawn, in headless Chromium.
//
//   node bench/render_tuning.mjs [rounds]
//
// Three cases, each the median and 95th percentile of `rounds` samples (each the mean of a batch
// of ten calls) after a warm-up:
//   unchanged   nothing changed since the last render (a copy's feedback ending, a focus change)
//   a4 moving   the concert pitch changes every call, as when dragging the Pitch slider: every
//               tuning table is rebuilt
//   + layout    the same, with 53-TET showing and a forced style and layout after each call,
//               so the cost the browser pays for the rebuilt markup is counted too
// Also every step of renderAll on its own, unchanged and with a4 moving, to show where the time
// of a full redraw goes. The machine's load shows in every figure: compare them within one run.
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';

const rounds = Number(process.argv[2] ?? 100);
const server = await startServer();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, {
    url: server.url,
    path: '/dev.html',
    stored: JSON.stringify({ tab: 'temperament', tetN: 53 }),
  });
  await page.waitForFunction(() => document.querySelector('#et-table tbody'));
  const result = await page.evaluate(async (rounds) => {
    const { renderAll } = await import('/app/js/render.js');
    const { renderPitch } = await import('/app/js/tools/pitch.js');
    const { renderTemperament } = await import('/app/js/tools/temperament.js');
    const { renderOvertones } = await import('/app/js/tools/overtones.js');
    const { S } = await import('/app/js/state.js');
    const stats = (xs) => {
      const s = [...xs].sort((a, b) => a - b);
      const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
      return { median: q(0.5), p95: q(0.95) };
    };
    // The page's clock is coarsened to 0.1 ms, so each sample times a batch of calls.
    const BATCH = 10;
    const measure = (fn, before = () => {}, after = () => {}) => {
      const times = [];
      for (let i = 0; i < rounds + 20; i++) {
        const t0 = performance.now();
        for (let j = 0; j < BATCH; j++) {
          before(i * BATCH + j);
          fn();
          after();
        }
        const t = (performance.now() - t0) / BATCH;
        if (i >= 20) times.push(t);
      }
      return stats(times);
    };
    const moveA4 = (i) => { S.a4 = 440 + (i % 2); };
    const layout = () => document.body.offsetHeight;
    const out = {
      'renderAll, unchanged': measure(renderAll),
      'renderAll, a4 moving': measure(renderAll, moveA4),
      'renderAll, a4 moving + layout': measure(renderAll, moveA4, layout),
      'renderPitch, a4 moving': measure(renderPitch, moveA4),
      'renderTemperament (53-TET), a4 moving': measure(renderTemperament, moveA4),
      'renderOvertones, a4 moving': measure(renderOvertones, moveA4),
    };
    const steps = [
      ['/app/js/summary.js', 'renderSummary'], ['/app/js/stats.js', 'renderPrivacy'],
      ['/app/js/tools/tempo.js', 'renderTempo'], ['/app/js/tools/rhythm.js', 'renderRhythm'],
      ['/app/js/tools/space.js', 'renderSpace'], ['/app/js/tools/pitch.js', 'renderPitch'],
      ['/app/js/tools/temperament.js', 'renderTemperament'], ['/app/js/tools/overtones.js', 'renderOvertones'],
      ['/app/js/tools/harmony.js', 'renderHarmony'], ['/app/js/controls.js', 'paintRanges'],
    ];
    for (const [path, name] of steps) out[`  ${name}, unchanged`] = measure((await import(path))[name]);
    for (const [path, name] of steps) out[`  ${name}, a4 moving`] = measure((await import(path))[name], moveA4);
    S.a4 = 440;
    renderAll();
    return out;
  }, rounds);
  console.log(`renderAll timing, ${rounds} samples of 10 calls per case (ms per call):`);
  for (const [name, { median, p95 }] of Object.entries(result)) {
    console.log(`  ${name.padEnd(42)} median ${median.toFixed(3)}  p95 ${p95.toFixed(3)}`);
  }
} finally {
  await browser.close();
  await server.close();
}
