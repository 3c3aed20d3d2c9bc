import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, voices } from './audio-recorder.mjs';
import { TOOL_IDS as TOOLS } from '../../app/js/registry.js';

const env = useBrowser(test);

// The Rhythm tool with recorded sound and a clock the test moves: timers fire only when told, and
// the audio clock moves with them.
async function rhythmPage(saved = {}) {
  const { page, errors } = await openPage(env.browser, {
    url: env.url,
    stored: JSON.stringify({ tab: 'rhythm', ...saved }),
    init: recordAudio({ follow: true }),
  });
  await page.clock.install();
  await page.reload();
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  return { page, errors };
}

const view = (page) => page.evaluate(() => {
  const text = (id) => document.getElementById(id).textContent;
  const dots = [...document.querySelectorAll('#r-svg circle[data-step]')];
  return {
    tiles: [text('r-m1'), text('r-m2l'), text('r-m2'), text('r-m3')],
    copies: ['r-m1', 'r-m2', 'r-m3'].map((id) => document.getElementById(id).closest('.metric').dataset.cv),
    nkr: [text('r-nv'), text('r-kv'), text('r-rv')].map(Number),
    note: [...document.querySelectorAll('#r-note button.on')].map((b) => b.textContent),
    caption: text('r-bpmnote'),
    play: text('r-play'),
    disabled: document.getElementById('r-play').disabled,
    hits: dots.map((d) => (d.getAttribute('style').includes('--fern') ? 'x' : '.')).join(''),
    ringed: dots.filter((d) => d.getAttribute('style').includes('--saffron')).map((d) => Number(d.dataset.step)),
    polygons: document.querySelectorAll('#r-svg polygon').length,
    wheelText: [...document.querySelectorAll('#r-svg text')].map((t) => t.textContent),
    saved: JSON.parse(localStorage.getItem('orlenna') ?? '{}'),
    playing: [S.ePlaying, S.eStep],
  };
});
// The ticks heard so far ('x' accented, '.' soft), and their start times on the audio clock.
async function heard(page) {
  const now = await page.evaluate(() => window.__audio.time);
  const begun = (await voices(page)).filter((v) => v.start <= now + 1e-9);
  return { now, starts: begun.map((v) => v.start), text: begun.map((v) => (v.freq === 1760 ? 'x' : v.freq === 1175 ? '.' : `?${v.freq}`)).join('') };
}
const ticks = async (page) => (await heard(page)).text;
const near = (a, b) => Math.abs(a - b) < 1e-9;

test('the defaults at 120 BPM, and the tiles, captions and wheel at the extremes of tempo', async () => {
  const { page, errors } = await rhythmPage();
  const v = await view(page);
  assert.deepEqual(v.tiles, ['E(3,8)', 'Step 1/16', '125.0 ms', '1000 ms']);
  assert.deepEqual(v.copies, ['E(3,8)', '125.0', '1000']);
  assert.deepEqual(v.note, ['1/16']);
  assert.equal(v.caption, '120 BPM from the Tempo tab');
  assert.deepEqual([v.play, v.disabled, v.hits, v.ringed, v.polygons], ['▶ Play', false, 'x..x..x.', [], 1]);
  assert.deepEqual(v.wheelText, ['E(3,8)', '1/16 · 125.0 ms']);

  for (const [saved, tiles, caption] of [
    [{ bpm: 20, eNote: 4, eN: 16 }, ['E(3,16)', 'Step 1/4', '3000.0 ms', '48000 ms'], '20 BPM from the Tempo tab'],
    [{ bpm: 400, eNote: 16 }, ['E(3,8)', 'Step 1/16', '37.5 ms', '300 ms'], '400 BPM from the Tempo tab'],
    [{ bpm: 127.5, eNote: 8, eN: 5 }, ['E(3,5)', 'Step 1/8', '235.3 ms', '1176 ms'], '127.5 BPM from the Tempo tab'],
  ]) {
    const other = await rhythmPage(saved);
    assert.deepEqual((await view(other.page)).tiles, tiles, JSON.stringify(saved));
    assert.equal((await view(other.page)).caption, caption);
    await other.page.context().close();
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the step buttons clamp at their limits, drag k and r down with n, and save', async () => {
  const cases = [
    [{ eN: 8, eK: 8, eR: 0 }, 'n-', [7, 7, 0]],
    [{ eN: 8, eK: 3, eR: 7 }, 'n-', [7, 3, 6]],
    [{ eN: 1, eK: 1, eR: 0 }, 'n-', [1, 1, 0]],
    [{ eN: 16, eK: 3, eR: 0 }, 'n+', [16, 3, 0]],
    [{ eN: 8, eK: 8, eR: 0 }, 'k+', [8, 8, 0]],
    [{ eN: 8, eK: 0, eR: 0 }, 'k-', [8, 0, 0]],
    [{ eN: 8, eK: 3, eR: 7 }, 'r+', [8, 3, 7]],
    [{ eN: 8, eK: 3, eR: 0 }, 'r-', [8, 3, 0]],
  ];
  const { page } = await rhythmPage();
  for (const [from, code, want] of cases) {
    await page.evaluate((s) => Object.assign(S, s), from);
    await page.click(`[data-r="${code}"]`);
    const v = await view(page);
    assert.deepEqual(v.nkr, want, `${JSON.stringify(from)} ${code}`);
    assert.deepEqual([v.saved.eN, v.saved.eK, v.saved.eR], want, 'saved');
  }
  await page.evaluate(() => Object.assign(S, { eN: 8, eK: 1, eR: 0 }));
  await page.click('[data-r="k-"]');
  const none = await view(page);
  assert.deepEqual([none.hits, none.polygons, none.disabled], ['........', 0, true], 'no hits: no polygon, no playing');
  await page.click('[data-r="k+"]');
  assert.equal((await view(page)).polygons, 0, 'a single hit draws no polygon');
  await page.context().close();
});

test('a preset sets k and n, resets the rotation, keeps the step length and shows the placeholder again', async () => {
  const { page } = await rhythmPage({ eR: 3, eNote: 8 });
  await page.selectOption('#r-preset', '5,16');
  const v = await view(page);
  assert.deepEqual([v.tiles[0], v.nkr, v.note, v.hits], ['E(5,16)', [16, 5, 0], ['1/8'], 'x...x..x..x..x..']);
  assert.equal(await page.$eval('#r-preset', (s) => [s.value, s.selectedOptions[0].textContent].join('|')), '|✦ Presets…');
  assert.deepEqual([v.saved.eK, v.saved.eN, v.saved.eR, v.saved.eNote], [5, 16, 0, 8]);
  await page.context().close();
});

test('playing ticks at once, then exactly on the step grid, with the sounding step ringed', async () => {
  const { page, errors } = await rhythmPage({ eR: 1 }); // .x..x..x: starts on a rest
  await page.click('#r-play');
  let h = await heard(page);
  assert.equal(h.text, '.', 'a soft tick at once');
  const t0 = h.starts[0];
  assert.ok(near(t0, h.now), 'the first tick starts now');
  let v = await view(page);
  assert.deepEqual([v.play, v.ringed, v.playing], ['■ Stop', [0], [true, 0]]);
  await page.clock.runFor(125 * 9 + 30);
  h = await heard(page);
  assert.equal(h.text, '.x..x..x.x');
  h.starts.forEach((t, i) => assert.ok(near(t, t0 + i * 0.125), `tick ${i} at ${t}, not on the grid`));
  v = await view(page);
  assert.deepEqual([v.ringed, v.playing], [[1], [true, 1]]);

  // Edits are heard from the next step on; lowering n below the step wraps the position.
  await page.evaluate(() => Object.assign(S, { eStep: 6 }));
  await page.click('[data-r="n-"]');
  await page.click('[data-r="n-"]');
  await page.click('[data-r="n-"]'); // E(3,5) turned by 1: xx.x.
  await page.clock.runFor(125);
  assert.deepEqual((await view(page)).playing, [true, 2]);
  h = await heard(page);
  assert.equal(h.text.slice(-1), '.');
  assert.ok(near(h.starts.at(-1), t0 + 10 * 0.125), 'still on the grid');

  // A new step length restarts at step 0 at once, with the new period.
  await page.click('#r-note button[data-n="8"]');
  h = await heard(page);
  assert.equal(h.text.slice(-1), 'x');
  assert.ok(near(h.starts.at(-1), h.now));
  assert.deepEqual((await view(page)).playing, [true, 0]);
  const restart = h.starts.at(-1);
  await page.clock.runFor(680); // the 750 ms tick is queued by now
  h = await heard(page);
  assert.deepEqual(h.starts.filter((t) => t >= restart).map((t) => Math.round((t - restart) * 1000)), [0, 250, 500]);

  // Stopping silences at once, the ticks queued ahead included.
  await page.click('#r-play');
  v = await view(page);
  assert.deepEqual([v.play, v.ringed, v.playing], ['▶ Play', [], [false, null]]);
  const stoppedAt = (await heard(page)).now;
  await page.clock.runFor(2000);
  const all = await voices(page);
  assert.ok(all.every((t) => t.start <= stoppedAt), 'nothing sounds after the stop');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('with every hit taken away while playing, the button still stops the sound', async () => {
  const { page } = await rhythmPage({ eK: 1 });
  await page.click('#r-play');
  await page.click('[data-r="k-"]');
  let v = await view(page);
  assert.deepEqual([v.play, v.disabled], ['■ Stop', false]);
  await page.clock.runFor(125);
  assert.equal(await ticks(page), 'x.', 'soft ticks go on');
  await page.click('#r-play');
  v = await view(page);
  assert.deepEqual([v.play, v.disabled, v.playing], ['▶ Play', true, [false, null]]);
  await page.context().close();
});

test('a click on any sidebar entry stops playback and shows "▶ Play"', async () => {
  const { page } = await rhythmPage({ eK: 8 });
  for (const tool of TOOLS) {
    await page.click('.tool[data-tool="rhythm"]');
    await page.click('#r-play');
    await page.click(`.tool[data-tool="${tool}"]`);
    const v = await view(page);
    assert.deepEqual([v.play, v.ringed, v.playing], ['▶ Play', [], [false, null]], tool);
    const heard = (await ticks(page)).length;
    await page.clock.runFor(1000);
    assert.equal((await ticks(page)).length, heard, `${tool}: no tick after the switch`);
  }
  await page.context().close();
});

test('the wheel is 430 px square, and in narrow windows fits its column up to 430 px', async () => {
  for (const [width, want] of [[1200, 430], [760, 430], [375, null]]) {
    const { page } = await openPage(env.browser, { url: env.url, width, stored: JSON.stringify({ tab: 'rhythm' }) });
    const [w, h, column] = await page.$eval('#r-svg', (svg) => {
      const r = svg.getBoundingClientRect();
      return [r.width, r.height, svg.closest('.wheelwrap').getBoundingClientRect().width];
    });
    assert.equal(w, h, `${width}: square`);
    assert.equal(w, want ?? column, `${width}: size`);
    await page.context().close();
  }
});

test('where the audio clock never starts, the steps follow the timer and stop at once', async () => {
  const { page, errors } = await openPage(env.browser, {
    url: env.url,
    stored: JSON.stringify({ tab: 'rhythm' }),
    init: recordAudio({ follow: true, state: 'suspended', stuck: true }),
  });
  await page.clock.install();
  await page.reload();
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  await page.click('#r-play');
  await page.clock.runFor(125 * 4 + 10);
  let v = await view(page);
  assert.deepEqual([v.play, v.ringed, v.playing], ['■ Stop', [4], [true, 4]]);
  assert.equal(await ticks(page), 'x..x.', 'each step asked for its tick');
  await page.click('.tool[data-tool="tempo"]');
  await page.clock.runFor(1000);
  v = await view(page);
  assert.deepEqual([v.play, v.playing], ['▶ Play', [false, null]]);
  assert.equal((await voices(page)).length, 5);
  assert.deepEqual(errors, []);
  await page.context().close();
});
