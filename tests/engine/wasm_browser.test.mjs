// The worker script in a real browser: started as a worker from in-memory text, as the page
// starts it, with the samples' memory transferred; and on the page's own thread, as the
// fallback runs it. Both must answer alike.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { engineScript } from '../../app/worker/load-worker.mjs';

const BROWSER = '/usr/bin/chromium';
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

test('a blob worker and the page-thread fallback give the same replies', { skip: !existsSync(BROWSER) && 'no chromium' }, async () => {
  const text = engineScript(readFileSync(process.env.ORLENNA_ENGINE_WASM));
  const browser = await chromium.launch({ executablePath: BROWSER, args: ARGS });
  try {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><title>engine</title>');
    const out = await page.evaluate(async (source) => {
      const request = () => {
        const rate = 48000;
        const x = new Float32Array(rate * 5);
        for (let beat = 0.05; beat < 5; beat += 60 / 128) {
          const at = Math.floor(beat * rate);
          for (let i = 0; i < 500; i++) x[at + i] = Math.sin(i * 0.3) * Math.exp(-i / 100);
        }
        return { samples: x, sampleRate: rate, duration: 5 };
      };

      const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
      const worker = new Worker(url);
      URL.revokeObjectURL(url);
      const sent = request();
      const fromWorker = await new Promise((resolve, reject) => {
        const replies = [];
        worker.onerror = (e) => reject(new Error('worker error: ' + e.message));
        worker.onmessage = (e) => {
          replies.push(e.data);
          if (replies.length === 1) worker.postMessage(sent, [sent.samples.buffer]);
          if (replies.length === 2) resolve(replies);
        };
        worker.postMessage({ ping: true });
      });
      worker.terminate();

      const inline = [];
      const port = { postMessage: (reply) => inline.push(reply) };
      new Function('self', source)(port);
      port.onmessage({ data: { ping: true } });
      port.onmessage({ data: request() });
      return { fromWorker, inline, transferred: sent.samples.length === 0, pageHandler: typeof window.onmessage };
    }, text);

    assert.deepEqual(out.fromWorker[0], { ok: true, ping: true });
    assert.equal(out.fromWorker[1].ok, true, JSON.stringify(out.fromWorker[1]));
    assert.deepEqual(out.inline, out.fromWorker);
    assert.ok(out.transferred, 'the samples were copied, not moved');
    assert.equal(out.pageHandler, 'object', 'the fallback must not install a handler on the page');
  } finally {
    await browser.close();
  }
});
