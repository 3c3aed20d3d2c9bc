import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, noAudio, audioLog, voices } from './audio-recorder.mjs';

const env = useBrowser(test);
const NOW = 3.25; // the audio clock when the sounds are asked for

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${what}: ${got} is not ${want} ± ${tol}`);

// The voice envelope: silence at t0, the peak 8 ms later, the tail 40 ms before the end, silence 3 ms before it.
function assertVoice(v, { freq, t0, dur, peak, tail }, what) {
  near(v.freq, freq, 0.01, `${what} frequency`);
  near(v.start, t0, 1e-9, `${what} start`);
  near(v.stop, t0 + dur, 1e-9, `${what} stop`);
  assert.deepEqual(v.envelope.map((e) => e.m), ['setValueAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime', 'linearRampToValueAtTime'], what);
  const [start, rise, decay, fade] = v.envelope;
  const expect = [[start, 0.0001, t0], [rise, peak, t0 + 0.008], [decay, tail, t0 + dur - 0.04], [fade, 0.0001, t0 + dur - 0.003]];
  for (const [e, level, at] of expect) {
    near(e.v, level, Math.max(level * 0.005, 1e-6), `${what} ${e.m} level`);
    near(e.t, at, 1e-9, `${what} ${e.m} time`);
  }
}

async function soundPage() {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: null, init: recordAudio({ time: NOW }) });
  await page.evaluate(async () => { window.sound = await import('/app/js/audio.js'); });
  return { page, errors };
}

test('ticks: accented 1760 Hz at 0.5, soft 1175 Hz at 0.15, 90 ms on the tick wave', async () => {
  const { page, errors } = await soundPage();
  await page.evaluate(() => { sound.playTick(true); window.__audio.time += 0.5; sound.playTick(false); });
  const [loud, soft] = await voices(page);
  assertVoice(loud, { freq: 1760, t0: NOW, dur: 0.09, peak: 0.5, tail: 0.0055 }, 'accented');
  assertVoice(soft, { freq: 1175, t0: NOW + 0.5, dur: 0.09, peak: 0.15, tail: 0.00165 }, 'soft');
  const log = await audioLog(page);
  const tickWave = log.waves.find((w) => w.id === loud.wave);
  assert.deepEqual(tickWave, { id: loud.wave, real: [0, 0, 0], imag: [0, 1, 0.3499999940395355], disableNormalization: false });
  assert.equal(soft.wave, loud.wave);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a major triad strums root, third and fifth 45 ms apart on the chord wave; the other qualities', async () => {
  const { page } = await soundPage();
  await page.evaluate(() => sound.playTriad(220, 'maj'));
  const triad = await voices(page);
  assert.equal(triad.length, 3);
  [220, 277.18, 329.63].forEach((freq, i) => {
    assertVoice(triad[i], { freq, t0: NOW + i * 0.045, dur: 1.25, peak: 0.14, tail: 0.0038 }, `voice ${i}`);
  });
  const log = await audioLog(page);
  const chordWave = log.waves.find((w) => w.id === triad[0].wave);
  assert.deepEqual(chordWave.real, [0, 0, 0, 0]);
  assert.deepEqual(chordWave.imag.map((x) => Number(x.toFixed(6))), [0, 1, 0.32, 0.1]);
  assert.equal(log.waves.length, 2, 'both waves are made with the context, once');

  for (const [quality, third, fifth] of [['min', 261.63, 329.63], ['dim', 261.63, 311.13], ['sus', 261.63, 329.63]]) {
    await page.evaluate(() => window.__audio.clear());
    await page.evaluate((q) => sound.playTriad(220, q), quality);
    assert.deepEqual((await voices(page)).map((v) => Number(v.freq.toFixed(2))), [220, third, fifth], quality);
  }
  await page.context().close();
});

test('a sine, and sixteen partials of amplitude 1/n sharing the sine\'s peak', async () => {
  const { page } = await soundPage();
  await page.evaluate(() => sound.playSine(440));
  const [sine] = await voices(page);
  assert.equal(sine.type, 'sine');
  assert.equal(sine.wave, null);
  assertVoice(sine, { freq: 440, t0: NOW, dur: 1.6, peak: 0.55, tail: 0.0194 }, 'sine');

  await page.evaluate(() => window.__audio.clear());
  await page.evaluate(() => sound.playPartials(Array.from({ length: 16 }, (_, i) => ({ freq: 110 * (i + 1), amp: 1 / (i + 1) }))));
  const partials = await voices(page);
  assert.equal(partials.length, 16);
  const sum = 3.380728993;
  partials.forEach((v, i) => {
    const peak = (0.55 / (i + 1)) / sum;
    const tail = Math.max(peak * Math.exp(-2.1 * 1.592), 0.0004);
    assertVoice(v, { freq: 110 * (i + 1), t0: NOW, dur: 1.6, peak, tail }, `partial ${i + 1}`);
  });
  near(partials[0].peak, 0.1627, 0.0001, 'first peak');
  near(partials[15].peak, 0.0102, 0.0001, 'sixteenth peak');
  assert.equal(partials[15].envelope[2].v, 0.0004, 'the sixteenth tail is raised to the floor');
  near(partials.reduce((s, v) => s + v.peak, 0), 0.55, 1e-9, 'peaks add up to one sine');

  await page.evaluate(() => window.__audio.clear());
  await page.evaluate(() => { sound.playPartials([]); sound.playPartials([{ freq: 330, amp: 0 }]); });
  const log = await audioLog(page);
  const [silent] = await voices(page);
  assert.equal(log.nodes.length, 2, 'the empty list makes no nodes; zero amplitudes fall back to a sum of 1');
  assert.equal(silent.peak, 0.0004);
  assert.deepEqual(log.warnings, []);
  await page.context().close();
});

test('one context for the page life; a suspended one is resumed and used at once', async () => {
  const { page } = await openPage(env.browser, { url: env.url, stored: null, init: recordAudio({ time: 7, state: 'suspended' }) });
  const same = await page.evaluate(async () => {
    const sound = await import('/app/js/audio.js');
    const first = sound.audio();
    sound.playTick(true);
    sound.playSine(220);
    return first === sound.audio();
  });
  assert.ok(same);
  const log = await audioLog(page);
  assert.equal(log.contexts.length, 1);
  assert.equal(log.resumes, 1);
  assert.deepEqual((await voices(page)).map((v) => v.start), [7, 7]);
  await page.context().close();
});

test('a bad value is warned about and sounds nothing further', async () => {
  const { page, errors } = await soundPage();
  await page.evaluate(() => { sound.playSine(NaN); sound.playTick(true); });
  const log = await audioLog(page);
  assert.equal(log.warnings.length, 1);
  assert.match(log.warnings[0], /^audio: TypeError/);
  assert.equal((await voices(page)).length, 1);
  assert.deepEqual(errors, []);
  await page.context().close();
});

for (const mode of ['absent', 'throws']) {
  test(`with no audio support (${mode}) every sound warns, the player stays stopped and the page goes on`, async () => {
    const { page, errors } = await openPage(env.browser, { url: env.url, stored: JSON.stringify({ tab: 'rhythm' }), init: noAudio(mode) });
    const thrown = await page.evaluate(async () => {
      const sound = await import('/app/js/audio.js');
      try {
        sound.playTick(true);
        sound.playTriad(220, 'maj');
        sound.playPartials([{ freq: 220, amp: 1 }]);
        sound.playSine(440);
        return null;
      } catch (err) {
        return String(err);
      }
    });
    assert.equal(thrown, null);
    await page.click('#r-play');
    assert.equal(await page.textContent('#r-play'), '▶ Play');
    assert.deepEqual(await page.evaluate(() => [S.ePlaying, S.eStep]), [false, null]);
    await page.click('[data-r="n+"]');
    assert.equal(await page.textContent('#r-m1'), 'E(3,9)');
    const { warnings } = await audioLog(page);
    assert.equal(warnings.length, 5);
    for (const w of warnings) assert.match(w, /^audio: /);
    assert.deepEqual(errors, []);
    await page.context().close();
  });
}

// The real renderer: the page's context is an offline one, so the page's own voices are rendered.
test('rendered offline, a tick and a triad each end near silence, without a click', async () => {
  const rate = 44100;
  const render = async (play) => {
    const { page } = await openPage(env.browser, {
      url: env.url,
      stored: null,
      init: `window.AudioContext = function () { return (window.offline = new OfflineAudioContext(1, ${rate * 1.5}, ${rate})); };`,
    });
    const samples = await page.evaluate(async (what) => {
      const sound = await import('/app/js/audio.js');
      if (what === 'tick') sound.playTick(true);
      else sound.playTriad(220, 'maj');
      const buffer = await window.offline.startRendering();
      return Array.from(buffer.getChannelData(0));
    }, play);
    await page.context().close();
    return samples;
  };
  const at = (s) => Math.round(s * rate);
  const maxAbs = (x, from, to) => x.slice(at(from), at(to)).reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  const maxJump = (x, from, to) => {
    let m = 0;
    for (let i = at(from) + 1; i < at(to); i++) m = Math.max(m, Math.abs(x[i] - x[i - 1]));
    return m;
  };

  const tick = await render('tick');
  const tickPeak = maxAbs(tick, 0, 0.09);
  assert.ok(tickPeak > 0.3, `the tick sounds (${tickPeak})`);
  assert.ok(maxAbs(tick, 0.087, 0.09) < 0.003, `the tick ends near silence (${maxAbs(tick, 0.087, 0.09)})`);
  assert.equal(maxAbs(tick, 0.091, 0.2), 0, 'nothing after the stop');
  assert.ok(maxJump(tick, 0.085, 0.1) < 0.003, 'no step at the end');

  const triad = await render('triad');
  const triadPeak = maxAbs(triad, 0, 0.2);
  assert.ok(triadPeak > 0.2, `the triad sounds (${triadPeak})`);
  for (const end of [1.25, 1.295, 1.34]) {
    assert.ok(maxJump(triad, end - 0.01, end + 0.01) < 0.001, `no click where a voice stops at ${end} s`);
  }
  assert.ok(maxAbs(triad, 1.337, 1.34) < 0.002, 'the last voice ends near silence');
  assert.equal(maxAbs(triad, 1.341, 1.5), 0, 'nothing after the last stop');
});
