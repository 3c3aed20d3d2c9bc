// How long a keystroke in a BPM field takes: its input handler (parse, save, renderAll) on its own,
// and with the style and layout the browser then owes before it can paint; and renderAll() alone,
// called straight after a tempo change.
//
//   node bench/render_all.mjs [keystrokes=2000] [tool=tempo]
//
// Runs the dev page (the page's own module instances) in headless Chromium. Timer resolution in a
// page that is not cross-origin isolated is 0.1 ms, so wall-clock figures are quoted to that precision.
// On a shared, loaded machine wall-clock tails measure the scheduler more than the page, so the
// renderer processes' CPU time per keystroke (from /proc, Linux only) is reported beside them.
import { readFileSync, readdirSync } from 'node:fs';
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';

const [count = '2000', tool = 'tempo'] = process.argv.slice(2);
const n = Number(count);

// CPU time (user + system) of every renderer process, in ms; null where /proc is missing.
function rendererCpuMs() {
  try {
    const ticksPerMs = 100 / 1000; // USER_HZ is 100 on Linux
    let ticks = 0;
    for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
      try {
        if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
        const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
        ticks += Number(fields[11]) + Number(fields[12]);
      } catch {
        // the process ended meanwhile
      }
    }
    return ticks / ticksPerMs;
  } catch {
    return null;
  }
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const { page, errors } = await openPage(browser, { url: server.url, path: '/dev.html', stored: JSON.stringify({ tab: tool }) });
  await page.waitForTimeout(300);
  await page.evaluate((tool) => {
    const field = document.getElementById(tool === 'space' ? 's-bpm' : 't-bpm');
    field.focus();
    window.keystroke = (i) => {
      field.value = String(60 + (i % 300) + (i % 7) / 4);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    };
    window.keystrokes = (count) => {
      for (let i = 0; i < count; i++) {
        window.keystroke(i);
        void document.body.offsetHeight;
      }
    };
    window.keystrokes(300); // warm up the JIT
  }, tool);
  const timed = await page.evaluate(async (n) => {
    const { renderAll } = await import('/app/js/render.js');
    const handler = [];
    const withLayout = [];
    const render = [];
    for (let i = 0; i < n; i++) {
      const t0 = performance.now();
      window.keystroke(i);
      const t1 = performance.now();
      void document.body.offsetHeight; // style and layout, as before the next paint
      const t2 = performance.now();
      handler.push(t1 - t0);
      withLayout.push(t2 - t0);
    }
    for (let i = 0; i < n; i++) {
      window.S.bpm = 60 + (i % 300) + (i % 7) / 4;
      const t0 = performance.now();
      renderAll();
      render.push(performance.now() - t0);
      void document.body.offsetHeight;
    }
    const stats = (xs) => {
      const s = [...xs].sort((a, b) => a - b);
      const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
      return { median: at(0.5), p99: at(0.99) };
    };
    return { render: stats(render), handler: stats(handler), withLayout: stats(withLayout) };
  }, n);
  const cpu0 = rendererCpuMs();
  await page.evaluate((n) => window.keystrokes(n), n);
  const cpu1 = rendererCpuMs();

  const ms = (v) => `${v.toFixed(1)} ms`;
  const load = readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
  console.log(`${n} keystrokes on the ${tool} tool, load average ${load}, page errors: ${errors.length}`);
  for (const [name, s] of Object.entries({ 'renderAll() alone': timed.render, 'input handler + renderAll': timed.handler, 'the same + style and layout': timed.withLayout })) {
    console.log(`  ${name.padEnd(30)} median ${ms(s.median)}  p99 ${ms(s.p99)}`);
  }
  if (cpu0 !== null) console.log(`  renderer CPU per keystroke (with layout): ${((cpu1 - cpu0) / n).toFixed(2)} ms`);
} finally {
  await browser.close();
  await server.close();
}
