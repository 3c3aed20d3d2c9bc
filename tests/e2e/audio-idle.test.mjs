// Idle means idle: the shared audio context is suspended a few seconds after the last sound has
// ended, whoever played it, and resumed by the next; a player or a preview keeps it running through
// its silences.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, audioLog } from './audio-recorder.mjs';

const env = useBrowser(test);

async function open() {
  const { page, errors } = await openPage(env.browser, {
    url: env.url, path: '/dev.html', stored: null, init: recordAudio({ time: 1, follow: true }),
  });
  await page.clock.install();
  await page.evaluate(async () => {
    window.sound = await import('/app/js/audio.js');
    window.scheduler = await import('/app/js/scheduler.js');
  });
  return { page, errors };
}

// The context's state, read without the read counting as a use of it.
const quietState = (page) => page.evaluate(() => window.__lastContext?.state ?? 'none');

test('the context suspends IDLE_S after the last sound ends and resumes with the next', async () => {
  const { page, errors } = await open();
  const idle = await page.evaluate(() => window.sound.IDLE_S);
  assert.ok(idle >= 2 && idle <= 10, `a few seconds: ${idle}`);
  await page.evaluate(() => {
    window.sound.playSine(440); // lasts 1.6 s
    window.__lastContext = window.sound.audio();
  });
  await page.clock.runFor((1.6 + idle) * 1000 - 200);
  assert.equal(await quietState(page), 'running', 'not before');
  await page.clock.runFor(400);
  assert.equal(await quietState(page), 'suspended', 'then suspended');
  const resumes = (await audioLog(page)).resumes;
  await page.evaluate(() => window.sound.playTick(true));
  assert.equal((await audioLog(page)).resumes, resumes + 1, 'the next sound resumes it');
  assert.equal(await quietState(page), 'running');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a player keeps the context running through silences longer than IDLE_S, and lets it go when stopped', async () => {
  const { page, errors } = await open();
  const idle = await page.evaluate(() => window.sound.IDLE_S);
  // A chord every 6 s, as the progression plays at 20 BPM: silences of nearly 5 s.
  await page.evaluate(() => {
    const ctx = window.sound.audio();
    window.__lastContext = ctx;
    window.__run = window.scheduler.startRun(window.scheduler.pageEnv(ctx), {
      periodS: 6, next: () => 1, sound: (step, t) => window.sound.playTriad(220, 'maj', t), show() {},
    });
  });
  for (let i = 0; i < 6; i++) {
    await page.clock.runFor(5000);
    assert.equal(await quietState(page), 'running', `after ${5 * (i + 1)} s of playing`);
  }
  await page.evaluate(() => window.__run.stop());
  await page.clock.runFor((1.25 + idle) * 1000 + 500);
  assert.equal(await quietState(page), 'suspended', 'stopped, it lets the context go');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the detection preview keeps the context running while it plays, and lets it go when stopped', async () => {
  const { page, errors } = await open();
  const idle = await page.evaluate(() => window.sound.IDLE_S);
  await page.evaluate(async () => {
    const { setDet } = await import('/app/js/detect/record.js');
    const { renderDetect } = await import('/app/js/detect/view.js');
    const sampleRate = 8000;
    setDet({
      name: 'quiet.wav', buffer: new AudioBuffer({ numberOfChannels: 1, length: 60 * sampleRate, sampleRate }),
      peaks: new Float32Array(1600), duration: 60, bpm: 120, offset: 0, downbeat: 0, confidence: 0.9, snapped: null, alternatives: [],
    });
    document.getElementById('t-detect').classList.add('hasresult');
    renderDetect();
    window.__lastContext = window.sound.audio();
  });
  await page.click('#t-play');
  await page.clock.runFor((idle + 4) * 1000);
  assert.equal(await quietState(page), 'running');
  await page.click('#t-play');
  await page.clock.runFor((idle + 1) * 1000);
  assert.equal(await quietState(page), 'suspended');
  assert.deepEqual(errors, []);
  await page.context().close();
});
