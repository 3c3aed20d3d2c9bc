// The detection result view with chosen records: texts, buttons, the waveform grid and the preview.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, audioLog, setAudioTime } from './audio-recorder.mjs';

const env = useBrowser(test);

// Every fillRect on a 2D canvas, with the colour it used.
const recordFills = () => {
  window.__fills = [];
  const fillRect = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
    window.__fills.push({ style: this.fillStyle, x, y, w, h });
    return fillRect.call(this, x, y, w, h);
  };
};

async function open(options = {}) {
  const init = `${recordAudio({ time: 5 })}\n(${recordFills})();`;
  const opened = await openPage(env.browser, { url: env.url, path: '/dev.html', stored: null, init, ...options });
  opened.page.setDefaultTimeout(120000);
  return opened;
}

// Puts a detection record of our choosing on screen, as a finished analysis does.
const show = (page, record = {}) => page.evaluate(async (r) => {
  const { setDet } = await import('/app/js/detect/record.js');
  const { renderDetect } = await import('/app/js/detect/view.js');
  const duration = r.duration ?? 30;
  const sampleRate = 8000;
  setDet({
    name: 'song.wav',
    buffer: new AudioBuffer({ numberOfChannels: 1, length: Math.round(duration * sampleRate), sampleRate }),
    peaks: new Float32Array(1600).fill(0.5),
    duration, bpm: 120, offset: 0.1, downbeat: 0, confidence: 0.8, snapped: null, alternatives: [],
    ...r,
  });
  document.getElementById('t-detect').classList.add('hasresult');
  renderDetect();
}, record);

const view = (page) => page.evaluate(() => {
  const $ = (id) => document.getElementById(id);
  return {
    tempo: $('t-det').textContent, copy: $('t-detbox').dataset.cv,
    caption: $('t-conftext').textContent, classes: [...$('t-conf').classList].filter((c) => c === 'mid' || c === 'low'),
    width: $('t-confbar').style.width, notes: $('t-detnote').textContent,
    half: [$('t-half').textContent, $('t-half').disabled], double: [$('t-double').textContent, $('t-double').disabled],
  };
});

test('confidence words, colours and widths around the two thresholds', async () => {
  const { page, errors } = await open();
  for (const [confidence, caption, classes, width] of [
    [0.7, 'High · 70%', [], '70%'], [0.699, 'Medium · 70%', ['mid'], '70%'],
    [0.45, 'Medium · 45%', ['mid'], '45%'], [0.449, 'Low · 45%', ['low'], '45%'],
  ]) {
    await show(page, { confidence });
    const v = await view(page);
    assert.deepEqual([v.caption, v.classes, v.width], [caption, classes, width], String(confidence));
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the tempo shows two decimals and copies its shortest form', async () => {
  const { page, errors } = await open({ permissions: ['clipboard-read', 'clipboard-write'] });
  await show(page, { bpm: 120.5, alternatives: [60.25, 241] });
  const v = await view(page);
  assert.deepEqual([v.tempo, v.copy], ['120.50', '120.5']);
  assert.equal(v.notes, 'song.wav · 30.0 s · also plausible: 60.25, 241 BPM');
  assert.deepEqual([v.half, v.double], [['÷2 → 60.3', false], ['×2 → 241', false]]);
  await page.click('#t-detbox');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '120.5');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('halving and doubling stop at 20 and 400 BPM and drop the loop claim', async () => {
  const { page, errors } = await open();
  await show(page, { bpm: 40, snapped: { beats: 16, bars: 4 } });
  let v = await view(page);
  assert.equal(v.notes, 'song.wav · 30.0 s · file length fits exactly 4 bars — tempo snapped to the loop');
  assert.deepEqual([v.half, v.double], [['÷2 → 20', false], ['×2 → 80', false]]);
  await page.click('#t-half');
  v = await view(page);
  assert.deepEqual([v.tempo, v.notes], ['20', 'song.wav · 30.0 s']);
  assert.deepEqual([v.half, v.double], [['÷2', true], ['×2 → 40', false]]);
  await page.click('#t-half', { force: true }); // disabled: nothing changes
  assert.equal((await view(page)).tempo, '20');

  await show(page, { bpm: 200.5 });
  assert.deepEqual((await view(page)).double, ['×2', true]);
  await show(page, { bpm: 200 });
  await page.click('#t-double');
  assert.deepEqual((await view(page)).tempo, '400');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('"Use this BPM" sets the rounded tempo everywhere and reads "Applied" for 900 ms', async () => {
  const { page, errors } = await open();
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 60000);
  await show(page, { bpm: 127.8296 });
  await page.click('#t-use');
  const applied = await page.evaluate(() => ({
    bpm: window.S.bpm, saved: JSON.parse(localStorage.getItem('orlenna')).bpm,
    field: document.getElementById('t-bpm').value, label: document.getElementById('t-use').textContent,
  }));
  assert.deepEqual(applied, { bpm: 127.83, saved: 127.83, field: '127.8', label: 'Applied' });
  await page.clock.runFor(899);
  assert.equal(await page.textContent('#t-use'), 'Applied');
  await page.clock.runFor(2);
  assert.equal(await page.textContent('#t-use'), 'Use this BPM');
  assert.deepEqual(errors, []);
  await page.context().close();
});

const BAR = 'rgba(120, 102, 153, 0.85)';
const BEAT = 'rgba(235, 163, 61, 0.5)';
const PLAYHEAD = 'rgba(173, 36, 33, 0.9)';

test('on an 800 px canvas the grid thins to bar lines at 300 s and vanishes at 600 s', async () => {
  const { page, errors } = await open();
  await page.evaluate(() => { document.getElementById('t-wave').style.width = '800px'; });
  const drawn = async (duration) => {
    await page.evaluate(() => { window.__fills = []; });
    await show(page, { duration, bpm: 120, offset: 0.1 });
    return page.evaluate(({ BAR, BEAT }) => ({
      bars: window.__fills.filter((f) => f.style === BAR).length,
      beats: window.__fills.filter((f) => f.style === BEAT).length,
      columns: window.__fills.filter((f) => f.w === 1 && f.style.startsWith('rgba(38, 34, 28')).length,
    }), { BAR, BEAT });
  };
  assert.deepEqual(await drawn(30), { bars: 15, beats: 45, columns: 800 });
  assert.deepEqual(await drawn(300), { bars: 150, beats: 0, columns: 800 });
  assert.deepEqual(await drawn(600), { bars: 0, beats: 0, columns: 800 });
  // The bitmap follows the device pixel ratio.
  const bitmap = await page.evaluate(async () => {
    Object.defineProperty(window, 'devicePixelRatio', { value: 2, configurable: true });
    (await import('/app/js/detect/wave.js')).drawWave();
    const c = document.getElementById('t-wave');
    return [c.width, c.height];
  });
  assert.deepEqual(bitmap, [1600, 176]);
  assert.deepEqual(errors, []);
  await page.context().close();
});

const sources = async (page) => (await audioLog(page)).nodes.filter((n) => n.kind === 'buffer-source');
const gains = async (page) => (await audioLog(page)).nodes.filter((n) => n.kind === 'gain');
const approx = (events) => events.map((e) => ({ ...e, t: Math.round(e.t * 1e6) / 1e6 }));

test('the preview fades in and out over 12 ms, follows the clock, and stops on every way out', async () => {
  const { page, errors } = await open();
  await show(page, { duration: 30 });
  const box = await page.locator('#t-wave').boundingBox();

  // A click at the very end plays the last 0.2 s.
  await page.mouse.click(box.x + box.width - 0.5, box.y + 40);
  let [src] = await sources(page);
  assert.deepEqual(src.start, { when: 5.1, offset: 29.8, duration: null });
  assert.equal(src.buffer.duration, 30);
  let [gain] = await gains(page);
  assert.deepEqual(src.connections, [gain.id]);
  assert.deepEqual(gain.connections, ['destination']);
  assert.deepEqual(approx(gain.gain.events), [
    { m: 'setValueAtTime', v: 0, t: 5.1 }, { m: 'linearRampToValueAtTime', v: 0.9, t: 5.112 },
  ]);
  assert.equal(await page.textContent('#t-play'), '■ Stop');

  // A click in the middle restarts there; the playhead follows the audio clock.
  await setAudioTime(page, 6);
  await page.mouse.click(box.x + box.width / 2, box.y + 40);
  [, src] = await sources(page);
  [gain] = await gains(page);
  assert.deepEqual(approx(gain.gain.events).slice(2), [
    { m: 'cancelScheduledValues', v: null, t: 6 }, { m: 'setValueAtTime', v: 1, t: 6 },
    { m: 'linearRampToValueAtTime', v: 0, t: 6.012 },
  ]);
  assert.ok(Math.abs((await sources(page))[0].stop - 6.017) < 1e-9);
  assert.ok(Math.abs(src.start.offset - 15) < 0.05);
  await setAudioTime(page, 8.1); // 2 s after playback began at 6.1
  await page.evaluate(() => { window.__fills = []; });
  await page.waitForFunction((PLAYHEAD) => window.__fills.some((f) => f.style === PLAYHEAD), PLAYHEAD);
  const x = await page.evaluate((PLAYHEAD) => window.__fills.find((f) => f.style === PLAYHEAD).x, PLAYHEAD);
  const expected = ((src.start.offset + 2) / 30) * box.width - 0.75;
  assert.ok(Math.abs(x - expected) < 1e-6, `${x} vs ${expected}`);

  // The button stops it; the end of the file stops it; switching tools stops it.
  await page.click('#t-play');
  assert.equal(await page.textContent('#t-play'), '▶ Preview');
  assert.notEqual((await sources(page))[1].stop, null);
  await page.click('#t-play');
  assert.equal((await sources(page))[2].start.offset, 0);
  await page.evaluate((id) => window.__audio.end(id), (await sources(page))[2].id);
  assert.equal(await page.textContent('#t-play'), '▶ Preview');
  await page.click('#t-play');
  await page.click('.tool[data-tool="rhythm"]');
  assert.notEqual((await sources(page))[3].stop, null);
  assert.equal(await page.textContent('#t-play'), '▶ Preview');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the waveform is redrawn at its new width when the window is resized', async () => {
  const { page, errors } = await open();
  await show(page);
  const before = await page.evaluate(() => document.getElementById('t-wave').width);
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.waitForFunction((w) => document.getElementById('t-wave').width !== w, before);
  assert.equal(await page.evaluate(() => { const c = document.getElementById('t-wave'); return c.width === c.clientWidth; }), true);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the waveform is drawn again when the Tempo tool is shown again after another tool', async () => {
  const { page, errors } = await open();
  await show(page);
  const waveFills = () => page.evaluate(() => window.__fills.filter((f) => f.style === 'rgba(38, 34, 28, 0.38)').length);
  await page.waitForFunction(() => window.__fills.length > 0);
  await page.click('.tool[data-tool="pitch"]');
  await page.evaluate(() => { window.__fills = []; });
  await page.click('.tool[data-tool="tempo"]');
  const width = await page.evaluate(() => document.getElementById('t-wave').clientWidth);
  await page.waitForFunction((w) => window.__fills.filter((f) => f.style === 'rgba(38, 34, 28, 0.38)').length >= w, width);
  assert.equal(await waveFills(), width, 'one bar per pixel column, drawn once');
  assert.deepEqual(errors, []);
  await page.context().close();
});
