// Detecting a tempo from a file: drop zone, chooser, worker host and every failure text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio } from './audio-recorder.mjs';
import { clickTrackWav } from '../fixtures/wav.mjs';

const env = useBrowser(test);

// Counts the workers the page starts and what it sends them: 'ping', 'begin', 'finish' or
// 'request' in `sent`, and the pieces of samples handed over in `pieces`, with `copied` set if
// any of them stayed behind instead of moving. `hold` keeps analysis messages back from worker
// number `hold` (1-based), so a test can catch that worker mid-analysis; `mute` drops
// everything sent to the worker, as if it never started at all.
const watchWorkers = () => {
  const Real = window.Worker;
  window.__workers = [];
  window.__hold = 0;
  window.__mute = false;
  window.Worker = class extends Real {
    constructor(...args) {
      super(...args);
      this.rec = { n: window.__workers.length + 1, terminated: false, sent: [], pieces: 0, copied: false };
      window.__workers.push(this.rec);
    }
    postMessage(message, transfer) {
      const ping = !!(message && message.ping);
      if (window.__mute) return;
      const once = (what) => { if (!this.rec.sent.includes(what)) this.rec.sent.push(what); };
      if (!ping && window.__hold === this.rec.n) { once('held'); return; }
      if (!ping && window.__crash) {
        if (!this.rec.sent.includes('crashed')) {
          setTimeout(() => this.dispatchEvent(new ErrorEvent('error', { message: 'out of memory', cancelable: true })));
        }
        once('crashed');
        return;
      }
      super.postMessage(message, transfer);
      if (message.piece) {
        this.rec.pieces += 1;
        this.rec.copied ||= message.piece.buffer.byteLength !== 0;
        return;
      }
      this.rec.sent.push(ping ? 'ping' : message.begin ? 'begin' : message.finish ? 'finish' : 'request');
    }
    terminate() {
      this.rec.terminated = true;
      super.terminate();
    }
  };
};
// Holds the next decoding back until the test releases it (after the stand-in context exists).
const holdNextDecode = () => {
  const Context = window.AudioContext;
  const decode = Context.prototype.decodeAudioData;
  Context.prototype.decodeAudioData = function (data) {
    if (!window.__holdDecode) return decode.call(this, data);
    window.__holdDecode = false;
    let release;
    const gate = new Promise((r) => { release = r; });
    const decoded = gate.then(() => decode.call(this, data));
    window.__heldDecode = decoded.then(() => 'decoded', () => 'refused');
    window.__releaseDecode = release;
    return decoded;
  };
};
const refuseWorkers = () => {
  window.Worker = function Worker() { throw new DOMException('blob workers are not allowed', 'SecurityError'); };
};
// Every title the drop zone shows, in order.
const watchTitles = () => {
  window.__titles = [];
  addEventListener('DOMContentLoaded', () => {
    const title = document.getElementById('t-droptitle');
    new MutationObserver(() => {
      if (window.__titles.at(-1) !== title.textContent) window.__titles.push(title.textContent);
    }).observe(title, { childList: true, characterData: true, subtree: true });
  });
};

// The machine running the suite may be busy: waits are generous, and nothing here is timed.
async function open(...inits) {
  const init = [recordAudio(), ...inits].map((f) => (typeof f === 'function' ? `(${f})();` : f)).join('\n');
  const opened = await openPage(env.browser, { url: env.url, stored: null, init });
  opened.page.setDefaultTimeout(120000);
  return opened;
}

// Files made in the page from the fixture generators: { name, click: options } | { name, silence: options } | { name, text: true }.
async function drop(page, specs, target = '#t-drop') {
  await page.evaluate(async ({ specs, target }) => {
    const wav = await import('/fixtures/wav.mjs');
    const dt = new DataTransfer();
    for (const s of specs) {
      const bytes = s.click ? wav.clickTrackWav(s.click) : s.silence ? wav.silenceWav(s.silence) : wav.notAudio();
      dt.items.add(new File([bytes], s.name, { type: s.text ? 'text/plain' : 'audio/wav' }));
    }
    window.__dropPrevented = !document.querySelector(target).dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, { specs, target });
}
const settled = (page) => page.waitForFunction(() => !document.getElementById('t-drop').classList.contains('busy'));
const zone = (page) => page.evaluate(() => ({
  title: document.getElementById('t-droptitle').textContent,
  note: document.getElementById('t-dropnote').textContent,
  error: document.getElementById('t-dropnote').classList.contains('derr'),
  tempo: document.getElementById('t-det').textContent,
  caption: document.getElementById('t-conftext').textContent,
  notes: document.getElementById('t-detnote').textContent,
  shown: getComputedStyle(document.getElementById('t-result')).display !== 'none',
}));
const workers = (page) => page.evaluate(() => window.__workers);

const CLICK = { name: 'click-120.wav', click: { bpm: 120, seconds: 20, channels: 2 } };
const IDLE_NOTE = 'WAV, AIFF, MP3, FLAC · analysed on your device, nothing is uploaded';

test('the drop zone is a labelled button that opens a chooser for audio files', async () => {
  const { page, errors } = await open();
  const attrs = await page.evaluate(() => {
    const z = document.getElementById('t-drop');
    const f = document.getElementById('t-file');
    return { role: z.getAttribute('role'), tab: z.tabIndex, name: z.getAttribute('aria-labelledby').split(' ').map((id) => document.getElementById(id).textContent).join(' '), accept: f.accept, type: f.type, hidden: f.offsetParent === null };
  });
  assert.deepEqual(attrs, {
    role: 'button', tab: 0, name: `Drop an audio file here ${IDLE_NOTE}`,
    accept: 'audio/*,.wav,.wave,.aif,.aiff,.flac,.mp3,.m4a,.ogg', type: 'file', hidden: true,
  });
  assert.deepEqual(await zone(page), { title: 'Drop an audio file here', note: IDLE_NOTE, error: false, tempo: '—', caption: '', notes: '', shown: false });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#t-drop')]);
  assert.equal(chooser.isMultiple(), false);
  // The keys open the same chooser; counted here, as a second native chooser may not open while
  // the first is still up.
  await page.evaluate(() => { window.__opened = 0; document.getElementById('t-file').click = () => { window.__opened += 1; }; });
  await page.focus('#t-drop');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Space');
  await page.keyboard.press('Space');
  // The zone lets the key travel on: the two Space presses were also two taps of tap tempo.
  assert.deepEqual(await page.evaluate(() => [window.__opened, window.S.bpm !== 120]), [3, true]);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a click track gives its tempo, the grid caption and notes on a fresh worker fed in moved pieces', async () => {
  const { page, errors } = await open(watchWorkers, watchTitles);
  await drop(page, [CLICK]);
  await settled(page);
  const shown = await zone(page);
  assert.equal(shown.title, 'Drop another file');
  assert.equal(shown.note, IDLE_NOTE);
  assert.equal(shown.tempo, '120');
  assert.match(shown.caption, /^(High|Medium|Low) · \d+%$/);
  assert.match(shown.notes, /^click-120\.wav · 20\.0 s · file length fits exactly 10 bars — tempo snapped to the loop/);
  assert.equal(shown.shown, true);
  assert.deepEqual(await page.evaluate(() => window.__titles), ['Analysing click-120.wav', 'Drop another file']);
  const [worker, ...more] = await workers(page);
  assert.deepEqual(more, []);
  // 20 s at 44.1 kHz: four pieces.
  assert.deepEqual(worker, { n: 1, terminated: false, sent: ['ping', 'begin', 'finish'], pieces: 4, copied: false });
  assert.equal(await page.evaluate(() => window.__dropPrevented), true);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('every failure is told in the drop zone and leaves the previous result on screen', async () => {
  const { page, errors } = await open(watchWorkers);
  await drop(page, [CLICK]);
  await settled(page);
  const result = await zone(page);

  await drop(page, [{ name: 'short.wav', click: { seconds: 1.1 } }]);
  await settled(page);
  assert.deepEqual(await zone(page), { ...result, title: 'Could not analyse short.wav', note: 'File is too short to detect a tempo', error: true });
  // The engine alone knows how short is too short: the page hands it the file, and shows its words.
  const short = (await workers(page))[1];
  assert.deepEqual(short.sent, ['ping', 'begin', 'finish'], 'the engine was given the file and refused it');

  await drop(page, [{ name: 'quiet.wav', silence: { seconds: 5 } }]);
  await settled(page);
  assert.deepEqual(await zone(page), { ...result, title: 'Could not analyse quiet.wav', note: 'No rhythmic content found in this file', error: true });

  await drop(page, [{ name: 'lyrics.wav', text: true }]);
  await settled(page);
  const decoderSays = await page.evaluate(async () => {
    const { notAudio } = await import('/fixtures/wav.mjs');
    return new OfflineAudioContext(1, 1, 44100).decodeAudioData(notAudio().buffer).then(() => 'decoded', (e) => e.message);
  });
  assert.ok(decoderSays.length > 0);
  assert.deepEqual(await zone(page), { ...result, title: 'Could not analyse lyrics.wav', note: decoderSays, error: true });

  await page.evaluate(() => { window.__crash = true; });
  await drop(page, [{ name: 'crash.wav', click: { seconds: 5 } }]);
  await settled(page);
  assert.deepEqual(await zone(page), { ...result, title: 'Could not analyse crash.wav', note: 'Analysis failed', error: true });
  assert.equal(await page.evaluate(() => document.getElementById('t-detect').classList.contains('hasresult')), true);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a file too long to decode in the page is refused before decoding, and the result stays', async () => {
  const countDecodes = () => {
    window.__decodes = 0;
    const decode = BaseAudioContext.prototype.decodeAudioData;
    BaseAudioContext.prototype.decodeAudioData = function (...args) {
      window.__decodes += 1;
      return decode.apply(this, args);
    };
  };
  const { page, errors } = await open(watchWorkers, countDecodes);
  await drop(page, [CLICK]);
  await settled(page);
  const result = await zone(page);
  await drop(page, [{ name: 'long.wav', silence: { seconds: 31 * 60, sampleRate: 8000 } }]);
  await settled(page);
  assert.deepEqual(await zone(page), {
    ...result, title: 'Could not analyse long.wav', note: 'File is too long to analyse in the browser (over 30 minutes)', error: true,
  });
  assert.equal(await page.evaluate(() => window.__decodes), 1);
  assert.equal((await workers(page)).length, 1, 'no engine was started for it');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a second file during an analysis terminates the first worker and only the second is shown', async () => {
  const { page, errors } = await open(watchWorkers, watchTitles);
  await page.evaluate(() => { window.__hold = 1; });
  await drop(page, [{ name: 'first.wav', click: { bpm: 100, seconds: 12 } }]);
  await page.waitForFunction(() => window.__workers[0]?.sent.includes('held'));
  await drop(page, [CLICK]);
  await settled(page);
  const [first, second, ...more] = await workers(page);
  assert.equal(first.terminated, true);
  assert.equal(second.terminated, false);
  assert.deepEqual(second.sent, ['ping', 'begin', 'finish']);
  assert.deepEqual(more, []);
  assert.deepEqual(await page.evaluate(() => window.__titles), ['Analysing first.wav', 'Analysing click-120.wav', 'Drop another file']);
  assert.match((await zone(page)).notes, /^click-120\.wav/);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a second file while the first decodes: the first decoding ends unseen', async () => {
  const { page, errors } = await open(watchWorkers, watchTitles, holdNextDecode);
  await page.evaluate(() => { window.__holdDecode = true; });
  await drop(page, [{ name: 'first.wav', click: { bpm: 100, seconds: 12 } }]);
  await page.waitForFunction(() => typeof window.__releaseDecode === 'function');
  await drop(page, [CLICK]);
  await settled(page);
  const shown = await zone(page);
  const late = await page.evaluate(async () => {
    window.__releaseDecode();
    const outcome = await window.__heldDecode;
    await new Promise((r) => setTimeout(r, 50)); // the superseded run's continuation has had its turn
    return outcome;
  });
  assert.equal(late, 'decoded');
  assert.deepEqual(await zone(page), shown);
  assert.match(shown.notes, /^click-120\.wav/);
  assert.deepEqual(await page.evaluate(() => window.__titles), ['Analysing first.wav', 'Analysing click-120.wav', 'Drop another file']);
  const [first, second] = await workers(page);
  assert.deepEqual([first.terminated, first.sent], [true, ['ping']]);
  assert.equal(second.terminated, false);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the request in flight fails with "superseded" when a newer file comes', async () => {
  const { page } = await openPage(env.browser, { url: env.url, path: '/dev.html', stored: null, init: `(${watchWorkers})();` });
  const outcome = await page.evaluate(async () => {
    window.__hold = 1;
    const host = await import('/app/js/detect/engine-host.js');
    const engine = await host.ensureEngine();
    const running = engine.run({ samples: new Float32Array(44100 * 2), sampleRate: 44100, duration: 2 });
    host.cancelDetection();
    const message = await running.then(() => 'answered', (e) => e.message);
    return { message, terminated: window.__workers[0].terminated, engine: host.detEngine };
  });
  assert.deepEqual(outcome, { message: 'superseded', terminated: true, engine: null });
  await page.context().close();
});

test('without a usable worker the same result comes from the page thread', async () => {
  const reference = await (async () => {
    const { page } = await open();
    await drop(page, [CLICK]);
    await settled(page);
    const shown = await zone(page);
    await page.context().close();
    return shown;
  })();
  // Blob workers refused outright, then a worker that never answers its ping.
  for (const init of [refuseWorkers, () => { window.__mute = true; }]) {
    const { page, errors } = await open(watchWorkers, init);
    await drop(page, [CLICK]);
    await settled(page);
    assert.deepEqual(await zone(page), reference);
    for (const w of await workers(page)) assert.equal(w.terminated, true);
    assert.deepEqual(errors, []);
    await page.context().close();
  }
});

test('the chooser analyses the same file twice, and of several dropped files only the first', async () => {
  const { page, errors } = await open(watchWorkers);
  const file = { name: 'click-120.wav', mimeType: 'audio/wav', buffer: Buffer.from(clickTrackWav({ bpm: 120, seconds: 20 })) };
  for (let i = 1; i <= 2; i++) {
    await page.setInputFiles('#t-file', file);
    await settled(page);
    assert.equal(await page.inputValue('#t-file'), '', 'the chooser is emptied');
    assert.equal((await workers(page)).length, i);
  }
  assert.equal((await zone(page)).tempo, '120');

  await drop(page, [{ name: 'second.wav', click: { bpm: 90, seconds: 16 } }, { name: 'lyrics.wav', text: true }]);
  await settled(page);
  const all = await workers(page);
  assert.equal(all.length, 3);
  assert.match((await zone(page)).notes, /^second\.wav/);
  assert.equal((await zone(page)).tempo, '90');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a file dropped anywhere on the window is analysed on the Tempo tool, which comes up', async () => {
  const { page, errors } = await open(watchWorkers);
  await page.click('.tool[data-tool="pitch"]');
  // Dragged over the window, a frame says where the file goes.
  const framed = await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['x'], 'a.wav', { type: 'audio/wav' }));
    const prevented = !document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    return { prevented, shown: getComputedStyle(document.body, '::after').content };
  });
  assert.deepEqual(framed, { prevented: true, shown: '"Drop to find the tempo"' });
  await drop(page, [CLICK], '#tab-pitch .head');
  assert.equal(await page.evaluate(() => window.__dropPrevented), true, 'the window never opens the file itself');
  await settled(page);
  assert.equal(await page.evaluate(() => window.S.tab), 'tempo');
  assert.equal(await page.evaluate(() => document.getElementById('tab-tempo').classList.contains('active')), true);
  assert.equal((await zone(page)).tempo, '120');
  assert.equal(await page.evaluate(() => document.body.classList.contains('filedrag')), false, 'the frame goes with the drop');
  // A drag of something else (text) is left alone.
  const text = await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'hello');
    document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    return document.body.classList.contains('filedrag');
  });
  assert.equal(text, false);
  assert.equal((await workers(page)).length, 1);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a long analysis shows its progress and can be cancelled; meanwhile the previous result waits', async () => {
  const { page, errors } = await open(watchWorkers, holdNextDecode);
  await drop(page, [CLICK]);
  await settled(page);
  const result = await zone(page);
  const actions = () => page.evaluate(() => ['t-half', 't-double', 't-play', 't-use'].map((id) => document.getElementById(id).disabled));
  assert.deepEqual(await actions(), [false, false, false, false]);

  await page.evaluate(() => { window.__holdDecode = true; });
  await drop(page, [{ name: 'long.wav', click: { bpm: 100, seconds: 12 } }]);
  // While it decodes: how far is unknown, the bar says so; the previous result's actions wait.
  await page.waitForFunction(() => !document.getElementById('t-progress').hidden);
  assert.deepEqual(await page.evaluate(() => ({
    unknown: document.getElementById('t-progbar').classList.contains('unknown'),
    text: document.getElementById('t-progtext').textContent,
    faded: document.getElementById('t-detect').classList.contains('analysing'),
  })), { unknown: true, text: '', faded: true });
  assert.deepEqual(await actions(), [true, true, true, true]);
  await page.click('#t-half', { force: true });
  assert.equal((await zone(page)).tempo, '120', 'a waiting action does nothing');

  await page.click('#t-cancel');
  assert.deepEqual(await zone(page), { ...result, title: 'Drop another file' });
  assert.equal(await page.evaluate(() => document.getElementById('t-progress').hidden), true);
  assert.deepEqual(await actions(), [false, false, false, false]);
  assert.equal((await workers(page))[1].terminated, true, 'the engine started for it is gone');
  // The decoder cannot be stopped: when it ends, nothing of it shows.
  await page.evaluate(async () => { window.__releaseDecode(); await window.__heldDecode; await new Promise((r) => setTimeout(r, 100)); });
  assert.deepEqual(await zone(page), { ...result, title: 'Drop another file' });

  // The share done, as the engine is fed: 30 s at 44.1 kHz go in six pieces of 2^18 frames.
  await page.evaluate(() => {
    window.__shares = [];
    // Every text the caption is given, though several may come within one task.
    new MutationObserver((records) => window.__shares.push(...records.flatMap((r) => [...r.addedNodes].map((n) => n.textContent))))
      .observe(document.getElementById('t-progtext'), { childList: true });
  });
  await drop(page, [{ name: 'longer.wav', click: { bpm: 90, seconds: 30, channels: 2 } }]);
  await settled(page);
  assert.equal((await zone(page)).tempo, '90');
  const shares = (await page.evaluate(() => window.__shares)).filter((t) => t).map((t) => Number.parseInt(t, 10));
  const frames = 30 * 44100;
  const pieces = Array.from({ length: Math.ceil(frames / 2 ** 18) }, (_, k) => Math.round(Math.min(1, ((k + 1) * 2 ** 18) / frames) * 100));
  assert.deepEqual(shares, [0, ...pieces]); // 0, 20, 40, 59, 79, 99, 100
  assert.equal(await page.evaluate(() => document.getElementById('t-progress').hidden), true);
  assert.deepEqual(errors, []);
  await page.context().close();
});
