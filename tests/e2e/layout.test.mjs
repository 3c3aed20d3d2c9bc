// The frame at the window sizes the program allows: nothing runs off the side, nothing fixed covers
// a control, drawings keep a readable size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.mjs';
import { TOOL_IDS as TOOLS } from '../../app/js/registry.js';

const env = useBrowser(test);

// Opens a tool; on Tempo a detection result is shown too, since its row of buttons is the widest.
async function openTool(tool, width, height) {
  const opened = await openPage(env.browser, { url: env.url, path: '/dev.html', width, height, stored: JSON.stringify({ tab: tool }) });
  await opened.page.evaluate(async () => {
    const { setDet } = await import('/app/js/detect/record.js');
    const { renderDetect } = await import('/app/js/detect/view.js');
    setDet({
      name: 'a-file-with-a-rather-long-name.wav', buffer: null, peaks: new Float32Array(1600).fill(0.5),
      duration: 30, bpm: 127.83, offset: 0.1, downbeat: 0, confidence: 0.5, snapped: null, alternatives: [63.9, 255.7],
    });
    document.getElementById('t-detect').classList.add('hasresult');
    renderDetect();
  });
  return opened;
}

// Everything a user can click, focus or copy.
const CONTROLS = 'button, select, input, a[href], [role="button"], [tabindex], .chip, .pchip, .svgseg, .hbar, '
  + 'td.copy, [data-cv], [data-ccv], canvas, .dropzone, .tool';

test('at 880 x 560 no tool scrolls sideways, spills out of its panel or runs past the content edge', async () => {
  for (const tool of TOOLS) {
    const { page, errors } = await openTool(tool, 880, 560);
    const found = await page.evaluate(() => {
      const content = document.querySelector('.content');
      const style = getComputedStyle(content);
      const right = content.getBoundingClientRect().right - parseFloat(style.paddingRight);
      const problems = [];
      if (content.scrollWidth > content.clientWidth) problems.push(`content scrolls: ${content.scrollWidth} > ${content.clientWidth}`);
      if (document.documentElement.scrollWidth > innerWidth) problems.push('page scrolls');
      const section = document.querySelector('section.tab.active');
      for (const panel of section.querySelectorAll('.panel')) {
        if (panel.scrollWidth > panel.clientWidth) problems.push(`panel "${panel.textContent.trim().slice(0, 30)}" scrolls`);
      }
      for (const el of section.querySelectorAll('*')) {
        const r = el.getBoundingClientRect();
        if (r.width && r.right > right + 0.5) problems.push(`${el.tagName}#${el.id}.${el.className} ends at ${r.right} > ${right}`);
      }
      return problems;
    });
    assert.deepEqual(found.slice(0, 5), [], tool);
    assert.deepEqual(errors, [], tool);
    await page.context().close();
  }
});

test('at 880 x 560 the wheels keep their full size and the header tiles share one row', async () => {
  for (const [tool, wheel] of [['rhythm', '#r-svg'], ['harmony', '#f-svg']]) {
    const { page } = await openTool(tool, 880, 560);
    const size = await page.$eval(wheel, (svg) => { const r = svg.getBoundingClientRect(); return [r.width, r.height]; });
    assert.ok(size[0] >= 420 && Math.abs(size[0] - size[1]) < 1, `${tool}: wheel ${size}`);
    const tiles = await page.$$eval('section.tab.active .metric', (els) => els.map((el) => el.getBoundingClientRect().top));
    assert.equal(new Set(tiles).size, 1, `${tool}: tiles on one row`);
    await page.context().close();
  }
});

// What each tool is opened for: at the smallest window it must be on the first screen, without
// scrolling (the whole of it; of a drawing, enough to use it).
const MAIN_ACTIONS = {
  tempo: { selector: '#t-tap', whole: true },
  rhythm: { selector: '#r-play', whole: true },
  space: { selector: '#s-tap', whole: true },
  pitch: { selector: '#p-a4', whole: true },
  temperament: { selector: '#et-play', whole: true },
  overtones: { selector: '#h-play', whole: true },
  harmony: { selector: '#f-svg', whole: false },
};

test('at 880 x 560 each tool\'s main action is on the first screen', async () => {
  for (const tool of TOOLS) {
    const action = MAIN_ACTIONS[tool];
    assert.ok(action, `${tool}: no main action named for it here`);
    const { page } = await openTool(tool, 880, 560);
    const box = await page.$eval(action.selector, (el) => {
      const r = el.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, height: r.height, screen: innerHeight };
    });
    const shown = Math.min(box.bottom, box.screen) - Math.max(box.top, 0);
    if (action.whole) assert.ok(box.top >= 0 && box.bottom <= box.screen, `${tool}: ${action.selector} at ${box.top}..${box.bottom} of ${box.screen}`);
    else assert.ok(shown >= box.height / 2, `${tool}: ${shown} of ${box.height} px of ${action.selector} shown`);
    await page.context().close();
  }
});

// Beside the tempo note and the buttons the loop is left a sliver, where the empty loop's text
// wraps word by word (five lines in the desktop program's fonts).
test('at 880 x 560 the progression\'s loop has a line of its own, and its empty text one line', async () => {
  const { page } = await openTool('harmony', 880, 560);
  const found = await page.evaluate(() => ({
    loop: document.getElementById('f-seq').getBoundingClientRect().width,
    row: document.querySelector('.progrow').getBoundingClientRect().width,
    lines: document.querySelector('#f-seq .empty').getClientRects().length,  // one box per line
  }));
  assert.ok(Math.abs(found.loop - found.row) < 1, `the loop is ${found.loop} px of ${found.row}`);
  assert.equal(found.lines, 1);
  await page.context().close();
});

test('nothing fixed to the window covers a control, at any scroll position, at 1200 x 800 and 880 x 560', async () => {
  for (const [width, height] of [[1200, 800], [880, 560]]) {
    for (const tool of TOOLS) {
      const { page } = await openTool(tool, width, height);
      const found = await page.evaluate((selector) => {
        const fixed = [...document.querySelectorAll('body *')].filter((el) => getComputedStyle(el).position === 'fixed');
        const content = document.querySelector('.content');
        const overlaps = [];
        for (let top = 0; ; top += 120) {
          content.scrollTop = top;
          for (const el of document.querySelectorAll(selector)) {
            if (fixed.some((f) => f.contains(el)) || !el.getClientRects().length) continue;
            const r = el.getBoundingClientRect();
            if (r.bottom <= 0 || r.top >= innerHeight || !r.width) continue;
            for (const f of fixed) {
              const q = f.getBoundingClientRect();
              if (r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom) {
                overlaps.push(`${el.tagName}#${el.id}.${el.getAttribute('class')} at scroll ${content.scrollTop}`);
              }
            }
          }
          if (content.scrollTop + content.clientHeight >= content.scrollHeight) break;
        }
        return { fixed: fixed.length, overlaps };
      }, CONTROLS);
      assert.ok(found.fixed >= 1, 'the donation link is fixed');
      assert.deepEqual(found.overlaps.slice(0, 5), [], `${tool} at ${width}x${height}`);
      await page.context().close();
    }
  }
});

test('buttons whose label changes keep one width; menus are drawn like the buttons', async () => {
  for (const [width, height] of [[1200, 800], [880, 560]]) {
    const { page } = await openTool('tempo', width, height);
    const widths = await page.evaluate(() => Object.fromEntries([
      ['t-play', '▶ Preview', '■ Stop'], ['t-use', 'Use this BPM', 'Applied'],
      ['et-play', '▶ Play scale', '■ Stop'], ['h-sweep', '↗ Sweep', '■ Stop'], ['f-play', '▶ Play', '■ Stop'],
    ].map(([id, ...labels]) => {
      const button = document.getElementById(id);
      document.querySelectorAll('section.tab').forEach((s) => s.classList.toggle('active', s.contains(button)));
      return [id, labels.map((label) => {
        button.textContent = label;
        const r = button.getBoundingClientRect();
        return [Math.round(r.width * 10) / 10, Math.round(r.height)];
      })];
    })));
    for (const [id, [a, b]] of Object.entries(widths)) assert.deepEqual(a, b, `${id} at ${width}x${height}`);
    const look = await page.evaluate(() => {
      const style = (el) => getComputedStyle(el);
      const button = style(document.getElementById('h-all'));
      return [...document.querySelectorAll('select')].map((el) => {
        const s = style(el);
        return [el.id, s.appearance, s.backgroundColor === button.backgroundColor, s.borderRadius, s.fontWeight, s.cursor];
      });
    });
    for (const [id, ...rest] of look) assert.deepEqual(rest, ['none', true, '6px', '600', 'pointer'], id);
    await page.context().close();
  }
});
