// Live BPM fields, committing by clicking elsewhere, the slider fill, and tap tempo by button and Space key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';

const env = useBrowser(test);

// Time stands still until the test moves it, so tap intervals are exact.
async function openPaused(opts) {
  const opened = await openPage(env.browser, { url: env.url, ...opts });
  await opened.page.clock.install({ time: 0 });
  await opened.page.clock.pauseAt(1000);
  await opened.page.reload();
  return opened;
}
const bpm = (page) => page.evaluate(() => S.bpm);
const savedBpm = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('orlenna') ?? '{}').bpm);

test('typing into an emptied BPM field takes only complete tempos within range', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: '{"bpm":90}' });
  await page.fill('#t-bpm', '');
  const seen = [];
  for (const key of ['1', '2', '5']) {
    await page.press('#t-bpm', key);
    seen.push([await bpm(page), await savedBpm(page)]);
  }
  assert.deepEqual(seen, [[90, 90], [90, 90], [125, 125]]);
  assert.equal(await page.textContent('#summary'), 'A4 = 440 Hz\n125 BPM = 480 ms');
  assert.equal(await page.inputValue('#s-bpm'), '125', 'the Space tool follows');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('committing a BPM field clamps, resets or keeps the typed value', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: '{"bpm":90}' });
  const cases = [
    // field, typed text, how it is committed, tempo in force, text the field shows afterwards
    ['#t-bpm', '500', 'enter', 400, '400'],
    ['#t-bpm', '', 'click', 120, '120'],
    ['#s-bpm', '5', 'click', 20, '20'],
    ['#t-bpm', '120.25', 'click', 120.25, '120.3'],
  ];
  for (const [field, text, commit, want, shown] of cases) {
    await page.click(`.tool[data-tool="${field === '#s-bpm' ? 'space' : 'tempo'}"]`);
    await page.fill(field, text);
    if (commit === 'enter') {
      await page.press(field, 'Enter');
      assert.equal(await bpm(page), want, `${text}: in force at once`);
      assert.equal(await page.inputValue(field), text, `${text}: the focused field keeps the typed text`);
    }
    await page.click('section.tab.active h2');
    assert.equal(await bpm(page), want, text);
    assert.equal(await savedBpm(page), want, text);
    assert.equal(await page.inputValue(field), shown, `${text}: shown once the field lost the focus`);
  }
  // The table computes with the full value, not the one shown.
  await page.click('.tool[data-tool="tempo"]');
  assert.equal(await page.textContent('#t-m1'), '498.96 ms');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the sliders set the tempo and paint their fill from 0.000% to 100.000%', async () => {
  const { page, errors } = await openPage(env.browser, { url: env.url, stored: null });
  const fill = (id) => page.$eval(id, (el) => el.style.getPropertyValue('--fill'));
  assert.equal(await fill('#t-slider'), '26.316%', '120 of 20..400');
  await page.focus('#t-slider');
  await page.keyboard.press('Home');
  assert.deepEqual([await bpm(page), await savedBpm(page), await fill('#t-slider')], [20, 20, '0.000%']);
  await page.keyboard.press('End');
  assert.deepEqual([await bpm(page), await fill('#t-slider')], [400, '100.000%']);
  assert.equal(await page.inputValue('#t-bpm'), '400');
  await page.click('.tool[data-tool="space"]');
  assert.equal(await fill('#s-slider'), '100.000%', 'the other tool\'s slider follows');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('one tap series runs across the Tempo and Space tools', async () => {
  const { page, errors } = await openPaused({ stored: '{"bpm":90}' });
  await page.click('#t-tap');
  assert.equal(await bpm(page), 90, 'a single tap changes nothing');
  await page.clock.runFor(500);
  await page.click('#t-tap');
  assert.equal(await bpm(page), 120);
  await page.click('.tool[data-tool="space"]');
  await page.clock.runFor(1000);
  await page.click('#s-tap');
  assert.equal(await bpm(page), 80, 'intervals of 500 and 1000 ms: the series went on');
  await page.clock.runFor(2501);
  await page.click('#s-tap');
  assert.equal(await bpm(page), 80, 'after a long pause a new series starts');
  assert.equal(await page.inputValue('#s-bpm'), '80');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('the Space key taps on Tempo and Space only, and never while a control has the focus', async () => {
  const { page, errors } = await openPaused({ stored: '{"bpm":90}' });
  // Two Space presses 500 ms apart, from a fresh series: 120 BPM when they tap.
  const twoPresses = async () => {
    await page.clock.runFor(3000);
    await page.keyboard.press('Space');
    await page.clock.runFor(500);
    await page.keyboard.press('Space');
  };
  const reset = () => page.evaluate(() => { S.bpm = 90; });
  const focusOn = (selector) => page.evaluate((sel) => {
    document.activeElement?.blur?.();
    if (sel) document.querySelector(sel).focus();
  }, selector);
  await page.evaluate(() => {
    const menu = document.createElement('select');
    menu.id = 'menu-under-test';
    menu.innerHTML = '<option>a</option><option>b</option>';
    document.querySelector('#tab-tempo').append(menu);
  });
  const cases = [
    // tool, focused element, taps?
    ['tempo', null, true],
    ['space', null, true],
    ['pitch', null, false],
    ['tempo', '#t-bpm', false],
    ['tempo', '#t-slider', false],
    ['tempo', '#menu-under-test', false],
    ['space', '#s-slider', false],
    ['tempo', '#t-tap', true], // a focused button is not pressed as well: that would be a second tap
  ];
  for (const [tool, focused, taps] of cases) {
    await page.click(`.tool[data-tool="${tool}"]`);
    await reset();
    await focusOn(focused);
    await twoPresses();
    assert.equal(await bpm(page), taps ? 120 : 90, `${tool}, focus on ${focused ?? 'nothing'}`);
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});
