// How long a keystroke in a BPM field takes: its input handler (parse, save, renderAll) on its own,
// and with the style and layout the browser then owes before it can paint.
//
//   node bench/render_all.mjs [keystrokes=2000] [tool=tempo]
//
// Runs the dev page (the page's own module instances) in headless Chromium. Timer resolution in a
// page that is not cross-origin isolated is 0.1 ms, so the figures are quoted to that precision.
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';

const [count = '2000', tool = 'tempo'] = process.argv.slice(2);
const server = await startServer();
const browser = await launchBrowser();
try {
  const { page, errors } = await openPage(browser, { url: server.url, path: '/dev.html', stored: JSON.stringify({ tab: tool }) });
  await page.waitForTimeout(300);
  const result = await page.evaluate(async ({ n, tool }) => {
    const field = document.getElementById(tool === 'space' ? 's-bpm' : 't-bpm');
    field.focus();
    const keystroke = (i) => {
      field.value = String(60 + (i % 300) + (i % 7) / 4);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    };
    for (let i = 0; i < 200; i++) keystroke(i); // warm up the JIT
    const handler = [];
    const withLayout = [];
    for (let i = 0; i < n; i++) {
      const t0 = performance.now();
      keystroke(i);
      const t1 = performance.now();
      void document.body.offsetHeight; // style and layout, as before the next paint
      const t2 = performance.now();
      handler.push(t1 - t0);
      withLayout.push(t2 - t0);
    }
    const stats = (xs) => {
      const s = [...xs].sort((a, b) => a - b);
      const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
      return { median: at(0.5), p99: at(0.99), max: s.at(-1) };
    };
    return { handler: stats(handler), withLayout: stats(withLayout), bpm: window.S.bpm };
  }, { n: Number(count), tool });
  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(`keystrokes: ${count} on the ${tool} tool (page errors: ${errors.length})`);
  for (const [name, s] of Object.entries({ 'input handler + renderAll': result.handler, 'the same + style and layout': result.withLayout })) {
    console.log(`${name.padEnd(30)} median ${ms(s.median)}  p99 ${ms(s.p99)}  max ${ms(s.max)}`);
  }
} finally {
  await browser.close();
  await server.close();
}
