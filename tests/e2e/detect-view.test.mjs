// The detection result view with chosen records: texts, buttons, the waveform grid and the preview.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, audioLog, setAudioTime } from './audio-recorder.mjs';

const env = useBrowser(test);

// Every fillRect and fillText on a 2D canvas, with the canvas's id and the colour it used, and
// every clearing of a canvas ({ canvas, cleared }), which begins a drawing.
const recordFills = () => {
  window.__fills = [];
  const fillRect = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
    window.__fills.push({ canvas: this.canvas.id, style: this.fillStyle, x, y, w, h });
    return fillRect.call(this, x, y, w, h);
  };
  const clearRect = CanvasRenderingContext2D.prototype.clearRect;
  CanvasRenderingContext2D.prototype.clearRect = function (x, y, w, h) {
    window.__fills.push({ canvas: this.canvas.id, cleared: true });
    return clearRect.call(this, x, y, w, h);
  };
  const fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (text, x, y) {
    window.__fills.push({ canvas: this.canvas.id, style: this.fillStyle, text, x, y });
    return fillText.call(this, text, x, y);
  };
};

async function open(options = {}) {
  const init = `${recordAudio({ time: 5 })}\n(${recordFills})();`;
  const opened = await openPage(env.browser, { url: env.url, path: '/dev.html', stored: null, init, ...options });
  opened.page.setDefaultTimeout(120000);
  return opened;
}

// Puts a detection record of our choosing on screen, as a finished analysis does. Its one channel
// at 8 kHz counts its frames (frame i of n holds i / n), so that a window tells where it starts.
const show = (page, record = {}) => page.evaluate(async (r) => {
  const { setDet } = await import('/app/js/detect/record.js');
  const { renderDetect } = await import('/app/js/detect/view.js');
  const duration = r.duration ?? 30;
  const sampleRate = 8000;
  const buffer = new AudioBuffer({ numberOfChannels: 1, length: Math.round(duration * sampleRate), sampleRate });
  const frames = buffer.getChannelData(0);
  for (let i = 0; i < frames.length; i++) frames[i] = i / frames.length;
  setDet({
    name: 'song.wav',
    buffer,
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
    return page.evaluate(({ BAR, BEAT }) => {
      const fills = window.__fills.filter((f) => f.canvas === 't-wave');
      return {
        bars: fills.filter((f) => f.style === BAR).length,
        beats: fills.filter((f) => f.style === BEAT).length,
        columns: fills.filter((f) => f.w === 1 && f.style.startsWith('rgba(38, 34, 28')).length,
      };
    }, { BAR, BEAT });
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

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${what}: ${got} is not ${want} ± ${tol}`);

test('the preview plays windows back to back through one gain that fades over 12 ms, and stops on every way out', async () => {
  const { page, errors } = await open();
  await show(page, { duration: 30 });
  const box = await page.locator('#t-wave').boundingBox();
  const frames = 30 * 8000;

  // A click at the very end plays the last 0.2 s: one window, whose end stops the preview.
  await page.mouse.click(box.x + box.width - 0.5, box.y + 40);
  await page.waitForFunction(() => window.__audioLog.nodes.some((n) => n.kind === 'buffer-source'));
  let [src] = await sources(page);
  assert.deepEqual(src.start, { when: 5.1, offset: 0, duration: null });
  assert.deepEqual([src.buffer.length, src.buffer.sampleRate], [1600, 8000]);
  near(src.buffer.head, 29.8 / 30, 1e-6, 'the window starts 0.2 s before the end');
  let [gain] = await gains(page);
  assert.deepEqual(src.connections, [gain.id]);
  assert.deepEqual(gain.connections, ['destination']);
  assert.deepEqual(approx(gain.gain.events), [
    { m: 'setValueAtTime', v: 0, t: 5.1 }, { m: 'linearRampToValueAtTime', v: 0.9, t: 5.112 },
  ]);
  assert.equal(await page.textContent('#t-play'), '■ Stop');
  await page.evaluate((id) => window.__audio.end(id), src.id);
  assert.equal(await page.textContent('#t-play'), '▶ Preview');

  // A click in the middle at audio time 6: a short first window 0.1 s later, then one of 2 s
  // joined to its end, each holding the frames that follow the one before.
  await setAudioTime(page, 6);
  await page.mouse.click(box.x + box.width / 2, box.y + 40);
  await page.waitForFunction(() => window.__audioLog.nodes.filter((n) => n.kind === 'buffer-source').length === 3);
  let [, first, second] = await sources(page);
  const from = first.buffer.head * 30;
  near(from, 15, 0.05, 'the first window starts where the click was');
  assert.deepEqual([first.start.when, first.buffer.length], [6.1, 4000]);
  near(second.start.when, 6.6, 1e-9, 'the second window starts where the first ends');
  assert.equal(second.buffer.length, 16000);
  near(second.buffer.head, first.buffer.head + 4000 / frames, 1e-7, 'the second window holds the frames after the first');
  [, gain] = await gains(page);
  assert.deepEqual([first.connections, second.connections], [[gain.id], [gain.id]], 'one gain for every window');
  assert.deepEqual(approx(gain.gain.events), [
    { m: 'setValueAtTime', v: 0, t: 6.1 }, { m: 'linearRampToValueAtTime', v: 0.9, t: 6.112 },
  ]);

  // As the clock moves on, the next window is fetched before the audio scheduled runs out, and
  // the playhead follows the audio clock through the windows.
  await setAudioTime(page, 8.1); // 2 s after playback began at 6.1
  await page.waitForFunction(() => window.__audioLog.nodes.filter((n) => n.kind === 'buffer-source').length === 4);
  const third = (await sources(page))[3];
  near(third.start.when, 8.6, 1e-9, 'the third window follows the second');
  near(third.buffer.head, second.buffer.head + 16000 / frames, 1e-7, 'and holds the frames after it');
  await page.evaluate(() => { window.__fills = []; });
  await page.waitForFunction((PLAYHEAD) => window.__fills.some((f) => f.canvas === 't-wave' && f.style === PLAYHEAD), PLAYHEAD);
  const x = await page.evaluate((PLAYHEAD) => window.__fills.find((f) => f.canvas === 't-wave' && f.style === PLAYHEAD).x, PLAYHEAD);
  const expected = ((from + 2) / 30) * box.width - 0.75;
  assert.ok(Math.abs(x - expected) < 0.01, `${x} vs ${expected}`);

  // The button stops it: the gain fades out over 12 ms from now, and every window not yet played
  // out stops 5 ms after that.
  await page.click('#t-play');
  assert.equal(await page.textContent('#t-play'), '▶ Preview');
  [, first, second] = await sources(page);
  [, gain] = await gains(page);
  assert.deepEqual(approx(gain.gain.events).slice(2), [
    { m: 'cancelScheduledValues', v: null, t: 8.1 }, { m: 'setValueAtTime', v: 1, t: 8.1 },
    { m: 'linearRampToValueAtTime', v: 0, t: 8.112 },
  ]);
  assert.equal(first.stop, null, 'the first window had played out');
  for (const s of [second, (await sources(page))[3]]) near(s.stop, 8.117, 1e-9, 'a window still to play');

  // Switching tools stops it.
  await page.click('#t-play');
  await page.waitForFunction(() => window.__audioLog.nodes.filter((n) => n.kind === 'buffer-source').length > 4);
  await page.click('.tool[data-tool="rhythm"]');
  assert.notEqual((await sources(page))[4].stop, null);
  assert.equal(await page.textContent('#t-play'), '▶ Preview');
  assert.deepEqual(errors, []);
  await page.context().close();
});

// What the close-up drew last: its bar numbers, and how many bar and beat lines.
const closeUp = (page) => page.evaluate(({ BAR, BEAT }) => {
  const all = window.__fills.filter((f) => f.canvas === 't-zoom');
  const fills = all.slice(all.findLastIndex((f) => f.cleared) + 1);
  return {
    numbers: fills.filter((f) => f.text !== undefined).map((f) => f.text),
    bars: fills.filter((f) => f.style === BAR).length,
    beats: fills.filter((f) => f.style === BEAT).length,
  };
}, { BAR, BEAT });
const redrawn = async (page, act) => {
  await page.evaluate(() => { window.__fills = []; });
  await act();
  await page.waitForFunction(() => window.__fills.some((f) => f.canvas === 't-zoom'));
  return closeUp(page);
};

test('the close-up shows four bars with every beat and the bar numbers, wherever the overview shows none', async () => {
  const { page, errors } = await open();
  await page.evaluate(() => { document.getElementById('t-wave').style.width = '800px'; document.getElementById('t-zoom').style.width = '800px'; });
  // Five minutes at 120 BPM: the overview draws bar lines only; the close-up every beat of 8 s,
  // opening on the anchor beat.
  let drawn = await redrawn(page, () => show(page, { duration: 300, bpm: 120, offset: 0.1, downbeat: 0 }));
  assert.deepEqual(drawn, { numbers: ['1', '2', '3', '4'], bars: 4, beats: 12 });
  // Its waveform is filled in from the audio as it comes: a column for every pixel.
  await page.waitForFunction(() => {
    const all = window.__fills.filter((f) => f.canvas === 't-zoom');
    return all.slice(all.findLastIndex((f) => f.cleared) + 1).filter((f) => f.w === 1 && f.style.startsWith('rgba(38, 34, 28')).length === 800;
  });
  // At 600 s the overview has no grid at all; the close-up still has every beat.
  drawn = await redrawn(page, () => show(page, { duration: 600, bpm: 120, offset: 0.1, downbeat: 0 }));
  assert.deepEqual([drawn.bars, drawn.beats], [4, 12]);

  // A click on the overview brings the close-up there (and plays from there); a click on the close-up
  // plays from the point clicked.
  const box = await page.locator('#t-wave').boundingBox();
  drawn = await redrawn(page, () => page.mouse.click(box.x + box.width / 4, box.y + 40));
  assert.deepEqual(drawn.numbers, ['74', '75', '76', '77'], 'around 150 s: bars 74 to 77');
  const band = await page.evaluate(() => window.__fills.find((f) => f.canvas === 't-wave' && f.style === 'rgba(120, 102, 153, 0.12)'));
  near(band.x, (146 / 600) * 800, 0.5, 'the overview marks the stretch shown');
  near(band.w, (8 / 600) * 800, 0.01, 'eight seconds of it');
  await page.click('#t-play'); // stop
  const zoom = await page.locator('#t-zoom').boundingBox();
  await page.mouse.click(zoom.x + zoom.width * 0.75, zoom.y + 30);
  await page.waitForFunction(() => window.__audioLog.nodes.filter((n) => n.kind === 'buffer-source').length >= 3);
  const started = (await sources(page)).filter((n) => n.start).at(-2); // the first window of this start
  // The close-up shows 146 s to 154 s (the playhead, short of the middle, has not moved it): three
  // quarters along lie 152 s.
  near(started.buffer.head * 600, 152, 0.02, 'the close-up plays from the point clicked');
  await page.click('#t-play');

  // The keys: the file's start, a bar to the right, and the file's end.
  await page.focus('#t-zoom');
  drawn = await redrawn(page, () => page.keyboard.press('Home'));
  assert.deepEqual(drawn.numbers, ['1', '2', '3', '4']);
  drawn = await redrawn(page, () => page.keyboard.press('ArrowRight'));
  assert.deepEqual(drawn.numbers, ['2', '3', '4', '5']);
  drawn = await redrawn(page, () => page.keyboard.press('End'));
  assert.deepEqual(drawn.numbers, ['297', '298', '299', '300']);
  assert.equal(await page.getAttribute('#t-zoom', 'aria-valuetext'), 'bars 297 to 300 of 300');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the close-up follows the playhead: across to the middle, then scrolling under it', async () => {
  const { page, errors } = await open();
  await show(page, { duration: 300, bpm: 120, offset: 0.1, downbeat: 0 });
  // Where the close-up's playhead is (as a share of its width) and which bars it shows, at audio
  // time `t` (the preview began at 5.1, from the file's start).
  // The clock moves as on a machine that keeps up: a step at a time, each once the preview has
  // scheduled past it. (A jump far ahead finds the windows late, and a late window is rightly
  // played, and followed, later than its place.)
  const playTo = async (t) => {
    for (let now = await page.evaluate(() => window.__audio.time); now < t;) {
      now = Math.min(t, now + 0.5);
      await page.waitForFunction((x) => window.__audioLog.nodes.some((n) => n.kind === 'buffer-source' && n.start
        && n.buffer && n.start.when + n.buffer.duration > x), now);
      await setAudioTime(page, now);
    }
  };
  const at = async (t) => {
    await playTo(t);
    await page.evaluate(() => { window.__fills = []; });
    await page.waitForFunction((PLAYHEAD) => window.__fills.some((f) => f.canvas === 't-zoom' && f.style === PLAYHEAD), PLAYHEAD);
    const share = await page.evaluate((PLAYHEAD) => {
      const x = window.__fills.find((f) => f.canvas === 't-zoom' && f.style === PLAYHEAD).x;
      return (x + 0.75) / document.getElementById('t-zoom').clientWidth;
    }, PLAYHEAD);
    return { share, numbers: (await closeUp(page)).numbers };
  };
  await page.focus('#t-zoom');
  await page.keyboard.press('Enter'); // plays from the close-up's left edge, the file's start
  await page.waitForFunction(() => window.__audioLog.nodes.some((n) => n.kind === 'buffer-source'));
  let seen = await at(5.1 + 2);
  near(seen.share, 2 / 8, 1e-3, 'at 2 s, a quarter across');
  assert.deepEqual(seen.numbers, ['1', '2', '3', '4'], 'the close-up has not moved');
  seen = await at(5.1 + 6);
  near(seen.share, 0.5, 1e-3, 'past the middle, it stays in the middle');
  assert.deepEqual(seen.numbers, ['2', '3', '4', '5'], 'at 6 s: 2 s to 10 s');
  await page.waitForFunction(() => window.__audioLog.nodes.filter((n) => n.kind === 'buffer-source').length >= 3);
  seen = await at(5.1 + 20);
  near(seen.share, 0.5, 1e-3, 'and scrolls on');
  assert.deepEqual(seen.numbers, ['9', '10', '11', '12'], 'around 20 s: bars 9 to 12');
  await page.click('#t-play');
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
  const waveFills = () => page.evaluate(() => window.__fills.filter((f) => f.canvas === 't-wave' && f.style === 'rgba(38, 34, 28, 0.38)').length);
  await page.waitForFunction(() => window.__fills.length > 0);
  await page.click('.tool[data-tool="pitch"]');
  await page.evaluate(() => { window.__fills = []; });
  await page.click('.tool[data-tool="tempo"]');
  const width = await page.evaluate(() => document.getElementById('t-wave').clientWidth);
  await page.waitForFunction((w) => window.__fills.filter((f) => f.canvas === 't-wave' && f.style === 'rgba(38, 34, 28, 0.38)').length >= w, width);
  assert.equal(await waveFills(), width, 'one bar per pixel column, drawn once');
  assert.deepEqual(errors, []);
  await page.context().close();
});
