// Screenshots of the tempo detector in the built page, for a person to look at: a result with its
// overview and close-up (a click track dropped as a file), and a long file's progress as the
// desktop program reports it (stood in for by routes), at the given sizes.
//   node scripts/detect-screenshots.mjs OUT_DIR [WIDTHxHEIGHT ...]   (default 880x560 1200x800 1400x900)
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';

const [out = '.', ...sizes] = process.argv.slice(2);
const server = await startServer();
const browser = await launchBrowser();

for (const size of sizes.length ? sizes : ['880x560', '1200x800', '1400x900']) {
  const [width, height] = size.split('x').map(Number);
  const { page, context } = await openPage(browser, { url: server.url, width, height, stored: null });
  page.setDefaultTimeout(120000);
  // A result: a 60 s click track at 120 BPM, dropped as a browser drops a file.
  await page.evaluate(async () => {
    const { clickTrackWav } = await import('/fixtures/wav.mjs');
    const data = new DataTransfer();
    data.items.add(new File([clickTrackWav({ bpm: 120, seconds: 60, channels: 2 })], 'groove-120.wav', { type: 'audio/wav' }));
    document.getElementById('t-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById('t-det').textContent === '120');
  await page.waitForTimeout(800);
  await page.evaluate(() => document.getElementById('t-detect').scrollIntoView());
  await page.screenshot({ path: `${out}/result-${size}.png` });

  // A long file read by the program: its progress, and the previous result waiting.
  await page.route('**/dropped/', (r) => r.fulfill({ json: [{ token: 't1', name: 'three-hours.wav' }] }));
  await page.route('**/progress/t1', (r) => r.fulfill({ json: { read: 0.42 } }));
  await page.route('**/analysis/t1', () => {});
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/uri-list', 'file:///music/three-hours.wav');
    document.getElementById('t-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById('t-progtext').textContent === '42%');
  await page.evaluate(() => document.getElementById('t-detect').scrollIntoView());
  await page.screenshot({ path: `${out}/progress-${size}.png` });
  await context.close();
}
await browser.close();
await server.close();
