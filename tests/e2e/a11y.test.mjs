// Accessibility checks by axe-core on every tool: names for every control, readable contrast.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { useBrowser, openPage } from './harness.mjs';
import { TOOL_IDS as TOOLS } from '../../app/js/registry.js';

const env = useBrowser(test);
const axeSource = readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Critical and serious findings, one line per rule and element.
async function findings(page) {
  await page.addScriptTag({ content: await axeSource });
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations);
  return violations
    .filter((v) => v.impact === 'critical' || v.impact === 'serious')
    .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')} ${n.any.map((a) => a.message).join('; ')}`));
}

for (const [width, height] of [[1200, 800], [880, 560]]) {
  test(`axe-core finds nothing critical or serious on any tool at ${width} x ${height}`, async () => {
    const all = [];
    for (const tool of TOOLS) {
      const { page, errors } = await openPage(env.browser, { url: env.url, path: '/dev.html', width, height, stored: JSON.stringify({ tab: tool }) });
      if (tool === 'tempo') {
        // With a detection result on screen, as after a dropped file.
        await page.evaluate(async () => {
          const { setDet } = await import('/app/js/detect/record.js');
          const { renderDetect } = await import('/app/js/detect/view.js');
          setDet({ name: 'loop.wav', buffer: null, peaks: new Float32Array(1600).fill(0.5), duration: 30, bpm: 120, offset: 0.1,
            downbeat: 0, confidence: 0.5, snapped: null, alternatives: [60] });
          document.getElementById('t-detect').classList.add('hasresult');
          renderDetect();
        });
      }
      all.push(...(await findings(page)).map((f) => `${tool}: ${f}`));
      assert.deepEqual(errors, [], tool);
      await page.context().close();
    }
    assert.deepEqual(all, []);
  });
}
