// The page's side of the desktop program's analysis, with the program stood in for by routes: a
// drop that carries only the file's address, the listing, the program's answer, failures and a
// newer drop superseding an analysis.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { clickTrackWav } from '../fixtures/wav.mjs';

const env = useBrowser(test);

const peaks = Array.from({ length: 1600 }, (_, i) => (i % 20 === 0 ? 0.9 : 0.05));
const answer = (bpm) => ({
  ok: true, duration: 30, peaks,
  result: { bpm, beatOffset: 0.05, downbeat: 1, confidence: 0.8, snapped: null, alternatives: [] },
});

// The program: `listings` are handed out one per drop, `answers` per token, each after its delay.
async function standIn(page, { listings, answers }) {
  const released = [];
  await page.route('**/dropped/', (route) => route.fulfill({ json: listings.shift() ?? [] }));
  await page.route('**/dropped/*/release', (route) => {
    released.push(route.request().url().split('/').at(-2));
    return route.fulfill({ body: '' });
  });
  const read = [];
  await page.route('**/dropped/t*', (route) => {
    read.push(route.request().url().split('/').at(-1));
    return route.fulfill({ body: Buffer.from(clickTrackWav({ bpm: 120, seconds: 30 })), contentType: 'audio/wav' });
  });
  await page.route('**/analysis/*', async (route) => {
    const token = route.request().url().split('/').at(-1);
    const { delay = 0, json } = answers[token];
    await new Promise((done) => setTimeout(done, delay));
    return route.fulfill({ json });
  });
  return { released, read };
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
  const opened = await openPage(env.browser, { url: env.url, stored: null, init: `(${watch})();` });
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

test('a dropped file is shown as the program analysed it, reading at once, and its preview streams from it', async () => {
  const { page, errors } = await open();
  const { read } = await standIn(page, { listings: [[{ token: 't1', name: 'song.wav' }]], answers: { t1: { delay: 1500, json: answer(128) } } });
  await dropAddress(page, 'song.wav');
  await page.waitForFunction(() => document.getElementById('t-det').textContent === '128');
  const seen = await texts(page);
  const reading = seen.indexOf('Analysing song.wav | reading…');
  const done = seen.lastIndexOf('Drop another file | WAV, AIFF, MP3, FLAC · analysed on your device, nothing is uploaded');
  assert.ok(reading >= 0 && reading < done, `the name from the address, at once, then the result: ${seen}`);
  assert.match((await shown(page)).note, /^song\.wav · 30\.0 s/);
  assert.equal(await page.getAttribute('#t-play', 'title'), 'Streams the file from the disk as it plays');
  // The preview streams from the program's file, made ready after the result.
  await page.waitForTimeout(1000);
  assert.ok(read.includes('t1'), 'the preview reads the lent file');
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
  assert.ok(released.includes('t1') && released.includes('t3'), `released ${released}`);
  assert.ok(!released.includes('t2'), 'the file behind the result shown stays open for its preview');
});
