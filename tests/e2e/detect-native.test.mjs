// The page's side of the desktop program's analysis, with the program stood in for by routes: a
// drop that carries only the file's address, the listing, the program's answer, failures and a
// newer drop superseding an analysis.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, audioLog } from './audio-recorder.mjs';

const env = useBrowser(test);

const peaks = Array.from({ length: 1600 }, (_, i) => (i % 20 === 0 ? 0.9 : 0.05));
const answer = (bpm) => ({
  ok: true, duration: 30, peaks,
  result: { bpm, beatOffset: 0.05, downbeat: 1, confidence: 0.8, snapped: null, alternatives: [] },
});

// The preview's audio as the program gives it: 8 kHz stereo whose left channel holds each frame's
// number over 1e6 and whose right channel the same negated, channel after channel.
const PREVIEW_FORMAT = { ok: true, sampleRate: 8000, channels: 2, frames: 240000 };
function previewWindow(first, count) {
  const frames = Math.max(0, Math.min(count, PREVIEW_FORMAT.frames - first));
  const out = new Float32Array(2 * frames);
  for (let i = 0; i < frames; i++) {
    out[i] = (first + i) / 1e6;
    out[frames + i] = -(first + i) / 1e6;
  }
  return Buffer.from(out.buffer);
}

// The program: `listings` are handed out one per drop, `answers` per token, each after its delay;
// `progress` per token lists the shares it reports, one per question. Every address asked for
// is in `asked`.
async function standIn(page, { listings, answers, progress = {} }) {
  const released = [];
  const asked = [];
  await page.route('**/dropped/', (route) => route.fulfill({ json: listings.shift() ?? [] }));
  await page.route('**/dropped/*/release', (route) => {
    released.push(route.request().url().split('/').at(-2));
    return route.fulfill({ body: '' });
  });
  await page.route('**/analysis/*', async (route) => {
    const token = route.request().url().split('/').at(-1);
    const { delay = 0, json } = answers[token];
    await new Promise((done) => setTimeout(done, delay));
    return route.fulfill({ json });
  });
  await page.route('**/overview/*', (route) => route.fulfill({ body: Buffer.from(new Float32Array(peaks).buffer) }));
  await page.route('**/progress/*', (route) => {
    const shares = progress[route.request().url().split('/').at(-1)] ?? [];
    return route.fulfill({ json: { read: shares.length > 1 ? shares.shift() : (shares[0] ?? null) } });
  });
  await page.route('**/cancel/*', (route) => route.fulfill({ body: '' }));
  await page.route(/\/preview\/[^/]+$/, (route) => route.fulfill({ json: PREVIEW_FORMAT }));
  await page.route(/\/preview\/[^/]+\/\d+\/\d+$/, (route) => {
    const [first, count] = route.request().url().split('/').slice(-2).map(Number);
    return route.fulfill({ body: previewWindow(first, count), contentType: 'application/octet-stream' });
  });
  // Registered last, so asked first: it notes the address and hands the request on.
  await page.route(/\/(dropped|analysis|preview|overview|progress|cancel)\//, (route) => {
    asked.push(new URL(route.request().url()).pathname);
    return route.fallback();
  });
  return { released, asked };
}

// Every title and note of the drop zone in order.
const watch = () => {
  window.__texts = [];
  addEventListener('DOMContentLoaded', () => {
    const zone = document.getElementById('t-drop');
    new MutationObserver(() => {
      const text = `${document.getElementById('t-droptitle').textContent} | ${document.getElementById('t-dropnote').textContent}`;
      if (window.__texts.at(-1) !== text) window.__texts.push(text);
    }).observe(zone, { childList: true, characterData: true, subtree: true });
  });
};

// What WebKitGTK gives the page for a drop from another program: the address, no File.
const dropAddress = (page, name) => page.evaluate((file) => {
  const data = new DataTransfer();
  data.setData('text/uri-list', `file:///music/${encodeURIComponent(file)}\r\n`);
  document.getElementById('t-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
}, name);

async function open() {
  const opened = await openPage(env.browser, { url: env.url, stored: null, init: `${recordAudio({ time: 2 })}\n(${watch})();` });
  opened.page.setDefaultTimeout(60000);
  return opened;
}

const texts = (page) => page.evaluate(() => window.__texts);
const shown = (page) => page.evaluate(() => ({
  bpm: document.getElementById('t-det').textContent,
  note: document.getElementById('t-detnote').textContent,
  title: document.getElementById('t-droptitle').textContent,
  note2: document.getElementById('t-dropnote').textContent,
}));

test('a dropped file is shown as the program analysed it, reading at once; its overview follows the tempo', async () => {
  const { page, errors } = await open();
  const { asked } = await standIn(page, { listings: [[{ token: 't1', name: 'song.wav' }]], answers: { t1: { delay: 1500, json: answer(128) } } });
  // The overview is drawn once with the tempo (a flat line: no peaks yet), then with the peaks.
  await page.evaluate(() => {
    window.__drawn = [];
    const fillRect = CanvasRenderingContext2D.prototype.fillRect;
    CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
      if (this.canvas.id === 't-wave' && w === 1) window.__drawn.push({ tempo: document.getElementById('t-det').textContent, h });
      return fillRect.call(this, x, y, w, h);
    };
  });
  await dropAddress(page, 'song.wav');
  await page.waitForFunction(() => document.getElementById('t-det').textContent === '128');
  const seen = await texts(page);
  const reading = seen.indexOf('Analysing song.wav | reading…');
  const done = seen.lastIndexOf('Drop another file | WAV, AIFF, MP3, FLAC · analysed on your device, nothing is uploaded');
  assert.ok(reading >= 0 && reading < done, `the name from the address, at once, then the result: ${seen}`);
  assert.match((await shown(page)).note, /^song\.wav · 30\.0 s/);
  await page.waitForFunction(() => window.__drawn.some((d) => d.h > 10));
  const heights = await page.evaluate(() => window.__drawn.map((d) => d.h));
  assert.ok(heights[0] < 2, 'first a hairline: the tempo did not wait for the overview');
  assert.ok(Math.max(...heights) > 10, 'then the peaks');
  // The analysis is asked for before anything else, the overview after it; the program opens the
  // file for listening behind the result.
  const order = asked.filter((p) => !p.startsWith('/progress/'));
  assert.deepEqual(order.slice(0, 2), ['/dropped/', '/analysis/t1']);
  assert.ok(order.indexOf('/overview/t1') > 1, `${order}`);
  await page.waitForTimeout(500);
  assert.ok(asked.includes('/preview/t1'), 'the file is opened for the preview');
  assert.deepEqual(errors, []);
});

test('the preview plays windows the program decodes from the file, back to back', async () => {
  const { page, errors } = await open();
  const { asked } = await standIn(page, { listings: [[{ token: 't1', name: 'song.wav' }]], answers: { t1: { json: answer(120) } } });
  await dropAddress(page, 'song.wav');
  await page.waitForFunction(() => document.getElementById('t-det').textContent === '120');
  await page.click('#t-play');
  await page.waitForFunction(() => window.__audioLog.nodes.filter((n) => n.kind === 'buffer-source').length >= 2);
  const [first, second] = (await audioLog(page)).nodes.filter((n) => n.kind === 'buffer-source');
  assert.deepEqual(first.buffer, { duration: 0.5, length: 4000, sampleRate: 8000, channels: 2, head: 0 });
  assert.deepEqual(second.buffer, { duration: 2, length: 16000, sampleRate: 8000, channels: 2, head: Math.fround(4000 / 1e6) });
  assert.equal(first.start.when, 2.1);
  assert.equal(second.start.when, 2.6);
  assert.ok(asked.includes('/preview/t1/0/4000') && asked.includes('/preview/t1/4000/16000'), `${asked}`);
  await page.click('#t-play');
  assert.equal(await page.textContent('#t-play'), '▶ Preview');
  assert.deepEqual(errors, []);
});

test('the program\'s progress shows while it reads; Cancel stops it and keeps the previous result', async () => {
  const { page, errors } = await open();
  const { asked, released } = await standIn(page, {
    listings: [[{ token: 't1', name: 'first.wav' }], [{ token: 't2', name: 'hours.wav' }]],
    answers: { t1: { json: answer(128) }, t2: { delay: 4000, json: { ok: false, error: 'superseded' } } },
    progress: { t2: [0.1, 0.25, 0.5] },
  });
  await dropAddress(page, 'first.wav');
  await page.waitForFunction(() => document.getElementById('t-det').textContent === '128');
  await dropAddress(page, 'hours.wav');
  await page.waitForFunction(() => document.getElementById('t-progtext').textContent === '50%');
  assert.equal(await page.evaluate(() => document.getElementById('t-progress').hidden), false);
  assert.equal(await page.evaluate(() => document.getElementById('t-use').disabled), true, 'the previous result waits');
  await page.click('#t-cancel');
  const after = await shown(page);
  assert.deepEqual([after.title, after.bpm], ['Drop another file', '128']);
  assert.match(after.note, /^first\.wav/);
  assert.equal(await page.evaluate(() => document.getElementById('t-use').disabled), false);
  assert.ok(asked.includes('/cancel/t2'), 'the program is told to stop');
  await page.waitForTimeout(300);
  assert.ok(released.includes('t2'), 'and given the file back');
  const polls = asked.filter((p) => p === '/progress/t2').length;
  await page.waitForTimeout(4500); // the abandoned answer arrives, and nothing of it shows
  assert.equal(asked.filter((p) => p === '/progress/t2').length, polls, 'no more questions after Cancel');
  assert.deepEqual((await shown(page)).title, 'Drop another file');
  assert.ok(!(await texts(page)).some((t) => t.includes('superseded')));
  assert.deepEqual(errors, []);
});

test('a newer drop supersedes the analysis; failures keep the previous result and release the file', async () => {
  const { page } = await open();
  const { released } = await standIn(page, {
    listings: [[{ token: 't1', name: 'first.wav' }], [{ token: 't2', name: 'second.wav' }],
      [{ name: 'Samples', error: 'It is a folder, not an audio file' }], [{ token: 't3', name: 'gone.wav' }]],
    answers: {
      t1: { delay: 3000, json: { ok: false, error: 'superseded' } },
      t2: { delay: 200, json: answer(150) },
      t3: { delay: 0, json: { ok: false, error: 'The file is no longer there' } },
    },
  });
  await dropAddress(page, 'first.wav');
  await page.waitForFunction(() => window.__texts.includes('Analysing first.wav | reading…'));
  await dropAddress(page, 'second.wav');
  await page.waitForFunction(() => document.getElementById('t-det').textContent === '150');
  await page.waitForTimeout(3500); // the first answer arrives, and is ignored
  assert.ok(!(await texts(page)).some((t) => t.includes('superseded')));
  assert.equal((await shown(page)).bpm, '150');

  await dropAddress(page, 'Samples');
  await page.waitForFunction(() => document.getElementById('t-droptitle').textContent === 'Could not read Samples');
  assert.equal((await shown(page)).note2, 'It is a folder, not an audio file');

  await dropAddress(page, 'gone.wav');
  await page.waitForFunction(() => document.getElementById('t-droptitle').textContent === 'Could not analyse gone.wav');
  const after = await shown(page);
  assert.equal(after.note2, 'The file is no longer there');
  assert.equal(after.bpm, '150', 'the previous result stays');
  assert.match(after.note, /^second\.wav/);
  // The superseded first file is given back when its abandoned answer arrives, whenever that is.
  for (let i = 0; i < 300 && !released.includes('t1'); i++) await page.waitForTimeout(100);
  assert.ok(released.includes('t1') && released.includes('t3'), `released ${released}`);
  assert.ok(!released.includes('t2'), 'the file behind the result shown stays open for its preview');
});
