import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { recordAudio, noAudio, voices, clearAudio, audioLog } from './audio-recorder.mjs';

const env = useBrowser(test);

const NEAR = 'rgba(173,36,33,0.20)';
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-6, `${what}: ${a} is not ${b}`);

async function open(stored = {}) {
  const { page, errors } = await openPage(env.browser, {
    url: env.url,
    stored: JSON.stringify({ tab: 'harmony', ...stored }),
    init: recordAudio({ follow: true }),
    permissions: ['clipboard-read', 'clipboard-write'],
  });
  // Timers run only when a test moves the clock, and the audio clock with them.
  await page.clock.install();
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  return { page, errors };
}

const saved = async (page) => JSON.parse(await page.evaluate(() => localStorage.getItem('orlenna')));
const chips = (page, sel) => page.$$eval(sel, (els) => els.map((el) => [...el.children].map((c) => c.textContent).join(' ')));
const loop = (page) => chips(page, '#f-seq .pchip');
const nowIndex = (page) => page.$$eval('#f-seq .pchip', (els) => els.findIndex((el) => el.classList.contains('now')));
const fill = (page, i, min) => page.getAttribute(`#f-svg path[data-i="${i}"][data-min="${min}"]`, 'fill');
// The roots of the triads begun since the last clear, one per chord (chords are placed ahead).
async function roots(page) {
  const now = await page.evaluate(() => window.__audio.time);
  return (await voices(page)).filter((v, i) => i % 3 === 0 && v.start <= now + 1e-9).map((v) => Math.round(v.freq * 100) / 100);
}

test('clicking the inner top segment selects A minor, saves it, retints the wheel and sounds A3 minor', async () => {
  const { page, errors } = await open();
  assert.equal(await fill(page, 0, 0), 'var(--lacquer)');
  await page.click('#f-svg path[data-i="0"][data-min="1"]');

  const s = await saved(page);
  assert.deepEqual([s.fIdx, s.fMin], [0, true]);
  assert.deepEqual(
    [await fill(page, 0, 1), await fill(page, 0, 0), await fill(page, 1, 1), await fill(page, 11, 1), await fill(page, 1, 0), await fill(page, 6, 1)],
    ['var(--lacquer)', NEAR, NEAR, NEAR, 'var(--quiet)', 'var(--quiet)'],
  );
  const triad = await voices(page);
  assert.equal(triad.length, 3);
  near(triad[0].freq, 220, 'root');
  near(triad[1].freq, 220 * 2 ** (3 / 12), 'minor third');
  near(triad[2].freq, 220 * 2 ** (7 / 12), 'fifth');
  assert.deepEqual(triad.map((v) => v.start), [0, 0.045, 0.09]);

  assert.equal(await page.textContent('#f-name'), 'A minor');
  assert.deepEqual(await chips(page, '#f-chords .chip'), ['Am i', 'B° ii°', 'C III', 'Dm iv', 'Em v', 'F VI', 'G VII']);
  assert.deepEqual(
    await page.$$eval('#f-m1, #f-m2, #f-m3, #f-rel, #f-dom, #f-sub', (els) => els.map((el) => el.textContent)),
    ['Am', '0', 'C', 'C', 'Em', 'Dm'],
  );
  assert.equal(await page.textContent('#f-svg text[font-size="26"]'), 'Am');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('labels and segments stand where the wheel geometry puts them', async () => {
  const { page } = await open();
  const texts = await page.$$eval('#f-svg text', (els) => els.map((el) => ({ x: +el.getAttribute('x'), y: +el.getAttribute('y'), t: el.textContent })));
  const at = (t, nth = 0) => texts.filter((e) => e.t === t)[nth];
  near(at('C').x, 215, 'C x'); near(at('C').y, 31, 'C y');
  near(at('0').x, 215, 'signature x'); near(at('0').y, 44, 'signature y');
  near(at('Am').x, 215, 'Am x'); near(at('Am').y, 94, 'Am y');
  near(at('A').x, 399, 'A x'); near(at('A').y, 215, 'A y');
  // Drawing order: per slot outer, inner, major, signature, minor; then the centre.
  assert.deepEqual(texts.slice(0, 3).map((e) => e.t), ['C', '0', 'Am']);
  assert.deepEqual(texts.slice(-3).map((e) => e.t), ['C', 'major', '0']);

  const d = await page.getAttribute('#f-svg path[data-i="0"][data-min="0"]', 'd');
  const n = d.match(/-?[\d.e-]+/g).map(Number);
  const rad = (deg) => (deg * Math.PI) / 180;
  const pt = (r, deg) => [215 + r * Math.cos(rad(deg)), 215 + r * Math.sin(rad(deg))];
  assert.match(d, /^M[^A]+A212 212 0 0 1 [^L]+L[^A]+A155 155 0 0 0 [^Z]+Z$/);
  const [sx, sy] = pt(212, -103.6);
  const [ex, ey] = pt(155, -76.4);
  near(n[0], sx, 'start x'); near(n[1], sy, 'start y');
  near(n[9], ex, 'inner end x'); near(n[10], ey, 'inner end y');
  assert.equal(await page.$$eval('#f-svg path.svgseg', (els) => els.length), 24);
  await page.context().close();
});

test('a preset fills the loop and the list returns to its placeholder; A minor re-spells it', async () => {
  const { page, errors } = await open();
  assert.equal(await page.textContent('#f-seq'), 'Tap chords above to build a loop');
  assert.ok(await page.isDisabled('#f-play'));
  assert.ok(await page.isDisabled('#f-clear'));

  await page.selectOption('#f-preset', { label: 'I–V–vi–IV' });
  assert.deepEqual(await loop(page), ['C I', 'G V', 'Am vi', 'F IV']);
  assert.equal(await page.$eval('#f-preset', (el) => el.selectedOptions[0].textContent), '✦ Presets…');
  assert.deepEqual((await saved(page)).prog, [0, 4, 5, 3]);

  await page.click('#f-svg path[data-i="0"][data-min="1"]');
  assert.deepEqual(await loop(page), ['Am i', 'Em v', 'F VI', 'Dm iv']);
  assert.deepEqual(
    await page.$$eval('#f-preset option', (els) => els.map((el) => el.textContent)),
    ['✦ Presets…', 'i–VI–III–VII', 'i–iv–v–i', 'i–VII–VI–v', 'ii°–v–i'],
  );
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('playback changes chord every two beats, wraps, and survives edits as the step rules say', async () => {
  const { page, errors } = await open({ prog: [0, 4, 5, 3] });
  await page.evaluate(() => { document.querySelector('#f-preset option').dataset.probe = '1'; });
  await clearAudio(page);
  await page.click('#f-play');
  assert.equal(await page.textContent('#f-play'), '■ Stop');
  assert.equal(await page.textContent('#f-bpmnote'), '120 BPM · 2 beats/chord');
  assert.deepEqual(await roots(page), [130.81]); // C3 at once
  assert.equal(await nowIndex(page), 0);

  await page.clock.runFor(999);
  assert.deepEqual(await roots(page), [130.81]);
  await page.clock.runFor(1);
  assert.deepEqual(await roots(page), [130.81, 196]); // G3 one period later
  assert.equal(await nowIndex(page), 1);
  await page.clock.runFor(2000);
  assert.equal(await nowIndex(page), 3);
  await page.clock.runFor(1000);
  assert.equal(await nowIndex(page), 0); // after the last chip, the first again
  // The preset list was not rebuilt by the steps, so an open list would have stayed open.
  assert.equal(await page.$eval('#f-preset option', (el) => el.dataset.probe), '1');

  // Sounding F (index 3), remove C: nothing is highlighted and the next step is (3 + 1) mod 3 = 1.
  await page.clock.runFor(3000);
  assert.equal(await nowIndex(page), 3);
  await clearAudio(page);
  await page.click('#f-seq .pchip >> nth=0');
  assert.deepEqual(await loop(page), ['G V', 'Am vi', 'F IV']);
  assert.equal(await nowIndex(page), -1);
  await page.clock.runFor(1000);
  assert.equal(await nowIndex(page), 1);
  assert.deepEqual(await roots(page), [220]); // Am on A3

  // A chord chip during playback sounds at once and joins the end.
  await clearAudio(page);
  await page.click('#f-degrees .chip[data-d="6"]');
  assert.deepEqual(await roots(page), [246.94]);
  assert.deepEqual(await loop(page), ['G V', 'Am vi', 'F IV', 'B° vii°']);
  assert.equal(await page.textContent('#f-play'), '■ Stop');

  await page.click('#f-play');
  assert.equal(await page.textContent('#f-play'), '▶ Play');
  await clearAudio(page);
  await page.clock.runFor(5000);
  assert.deepEqual(await roots(page), []);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('removing the only chip while playing stops playback and shows the empty text', async () => {
  const { page } = await open({ prog: [2] });
  await page.click('#f-play');
  await page.clock.runFor(1000);
  assert.equal(await nowIndex(page), 0); // a loop of one chord repeats it
  await page.click('#f-seq .pchip');
  assert.equal(await page.textContent('#f-seq'), 'Tap chords above to build a loop');
  assert.equal(await page.textContent('#f-play'), '▶ Play');
  assert.ok(await page.isDisabled('#f-play'));
  assert.deepEqual(await page.evaluate(() => [window.S.pPlaying, window.S.pStep]), [false, null]);
  await clearAudio(page);
  await page.clock.runFor(3000);
  assert.deepEqual(await voices(page), []);
  assert.deepEqual((await saved(page)).prog, []);
  await page.context().close();
});

test('chord chips copy their ASCII name on a right click and scale chips on a left click', async () => {
  const { page } = await open({ fIdx: 3 }); // A major
  const chip = '#f-chords .chip[data-d="5"]';
  assert.equal(await page.textContent(`${chip} .a`), 'F♯m');
  await page.evaluate(() => {
    window.menuShown = null;
    window.addEventListener('contextmenu', (e) => { window.menuShown = !e.defaultPrevented; });
  });
  await page.click(chip, { button: 'right' });
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'F#m');
  assert.equal(await page.evaluate(() => window.menuShown), false);
  assert.equal(await loop(page).then((l) => l.length), 0); // a right click adds nothing

  await page.click('#f-svg path[data-i="11"][data-min="0"]'); // F major: F G A B♭ C D E
  await page.clock.runFor(800);
  const bflat = '#f-scale .chip >> nth=3';
  await page.click(bflat);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Bb');
  assert.equal(await page.textContent(`${bflat} >> .a`), '✓');
  await page.clock.runFor(700);
  assert.equal(await page.textContent(`${bflat} >> .a`), 'B♭');
  assert.equal(await page.getAttribute('#f-m2', 'class'), 'v');
  assert.equal(await page.$eval('#f-m2', (el) => el.closest('.metric').dataset.cv), '1b');
  await page.context().close();
});

test('without any audio the wheel and the loop still work and playback stays stopped', async () => {
  const { page, errors } = await openPage(env.browser, {
    url: env.url, stored: JSON.stringify({ tab: 'harmony' }), init: noAudio('throws'),
  });
  await page.click('#f-svg path[data-i="2"][data-min="0"]');
  await page.click('#f-chords .chip[data-d="4"]');
  assert.deepEqual(await loop(page), ['A V']);
  assert.deepEqual((await saved(page)).fIdx, 2);
  await page.click('#f-play');
  assert.equal(await page.textContent('#f-play'), '▶ Play');
  assert.deepEqual(await page.evaluate(() => [window.S.pPlaying, window.S.pStep]), [false, null]);
  assert.ok((await audioLog(page)).warnings.every((w) => w.startsWith('audio:')));
  // the tonic chord, the added chord and the refused start; nothing escapes as a page error
  assert.equal((await audioLog(page)).warnings.length, 3);
  assert.deepEqual(errors, []);
  await page.context().close();
});
