// From drop to result in headless Chromium, split into decoding, the page's work between the
// decoded buffer and the engine's request (the channels handed over), the engine on its worker,
// and the longest main-thread tasks: while the worker analyses, and from drop to result. A
// measurement, not a test.
//
//   node bench/detect_page.mjs [--runs 3] [--seconds 30,300]
//   (ORLENNA_PAGE: the bundled page, built with the engine)
import { parseArgs } from 'node:util';
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';
import { clickTrackWav } from '../tests/fixtures/wav.mjs';

const { values } = parseArgs({ options: { runs: { type: 'string', default: '3' }, seconds: { type: 'string', default: '30,300' } } });
const RUNS = Number(values.runs);
const LENGTHS = values.seconds.split(',').map(Number);

// Timestamps of each stage, taken around the platform calls the page makes.
const probe = () => {
  window.__marks = [];
  const mark = (what) => window.__marks.push({ what, t: performance.now() });
  const decode = BaseAudioContext.prototype.decodeAudioData;
  BaseAudioContext.prototype.decodeAudioData = function (...args) {
    mark('decode-start');
    return decode.apply(this, args).then((b) => { mark('decode-end'); return b; });
  };
  const Real = window.Worker;
  window.Worker = class extends Real {
    postMessage(message, transfer) {
      // The first message of an analysis: the whole request, or the start of the pieces.
      if (message && !message.ping && !message.piece && !message.finish) {
        mark('request');
        // The page's own handler runs before this one and already draws the result: the
        // event's time is when the answer arrived, which ends the analysis window. Pieces
        // given back are not the answer.
        const answered = (e) => {
          if (e.data && e.data.piece) return;
          window.__marks.push({ what: 'reply', t: e.timeStamp });
          this.removeEventListener('message', answered);
        };
        this.addEventListener('message', answered);
      }
      super.postMessage(message, transfer);
    }
  };
  window.__long = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__long.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: 'longtask', buffered: true });
};

async function measure(browser, url, seconds) {
  const body = Buffer.from(clickTrackWav({ bpm: 124, seconds, channels: 2 }));
  const { page } = await openPage(browser, { url, stored: null, init: `(${probe})();` });
  page.setDefaultTimeout(600000);
  await page.route('**/bench/track.wav', (route) => route.fulfill({ body, contentType: 'audio/wav' }));
  return page.evaluate(async () => {
    const file = new File([await (await fetch('/bench/track.wav')).blob()], 'track.wav', { type: 'audio/wav' });
    const dt = new DataTransfer();
    dt.items.add(file);
    window.__marks = [];
    window.__long = [];
    const zone = document.getElementById('t-drop');
    const t0 = performance.now();
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    await new Promise((done) => {
      const check = () => (zone.classList.contains('busy') ? requestAnimationFrame(check) : done());
      check();
    });
    const end = performance.now();
    await new Promise((r) => setTimeout(r, 200)); // let the observer deliver the last entries
    const at = (what) => window.__marks.find((m) => m.what === what).t;
    const during = window.__long.filter((e) => e.start >= at('request') && e.start < at('reply'));
    const run = window.__long.filter((e) => e.start >= t0 && e.start < end);
    const longest = run.reduce((a, e) => (e.duration > a.duration ? e : a), { start: t0, duration: 0 });
    // The decoder's own finishing work (building the decoded buffer) is a task of the browser's
    // that starts before decoding ends: what starts after it is the page's.
    const afterDecode = run.filter((e) => e.start >= at('decode-end'));
    return {
      total: end - t0,
      read: at('decode-start') - t0,
      decode: at('decode-end') - at('decode-start'),
      handOver: at('request') - at('decode-end'),
      engine: at('reply') - at('request'),
      answerToShown: end - at('reply'),
      longestWhileAnalysing: Math.max(0, ...during.map((e) => e.duration)),
      longestDropToResult: longest.duration,
      itsStartAfterDrop: longest.start - t0,
      longestAfterDecoded: Math.max(0, ...afterDecode.map((e) => e.duration)),
      longestOverall: Math.max(0, ...window.__long.map((e) => e.duration)),
      tempo: document.getElementById('t-det').textContent,
    };
  }).finally(() => page.context().close());
}

// The longest main-thread task of an idle page over the same kind of stretch, for comparison:
// on a busy machine even an idle page sees long tasks.
async function idleBaseline(browser, url, ms) {
  const { page } = await openPage(browser, { url, stored: null, init: `(${probe})();` });
  return page.evaluate(async (ms) => {
    window.__long = [];
    await new Promise((r) => setTimeout(r, ms));
    return Math.max(0, ...window.__long.map((e) => e.duration));
  }, ms).finally(() => page.context().close());
}

const server = await startServer();
const browser = await launchBrowser();
const fmt = (v) => (typeof v === 'number' ? v.toFixed(0).padStart(6) : String(v).padStart(6));
try {
  for (const seconds of LENGTHS) {
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await measure(browser, server.url, seconds));
    const keys = Object.keys(runs[0]);
    console.log(`${seconds} s, 44.1 kHz stereo WAV (ms; ${RUNS} runs, median):`);
    for (const k of keys) {
      const sorted = runs.map((r) => r[k]).sort((a, b) => (a > b ? 1 : -1));
      console.log(`  ${k.padEnd(22)} ${fmt(sorted[Math.floor(sorted.length / 2)])}   [${runs.map((r) => fmt(r[k]).trim()).join(', ')}]`);
    }
  }
  console.log(`idle page, longest task over 5 s: ${(await idleBaseline(browser, server.url, 5000)).toFixed(0)} ms`);
} finally {
  await browser.close();
  await server.close();
}
