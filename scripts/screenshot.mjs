// Takes a screenshot of the built page: node scripts/screenshot.mjs OUT.png [tool] [width] [height]
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';

const [out = 'page.png', tool = 'tempo', width = '1200', height = '800'] = process.argv.slice(2);
const server = await startServer();
const browser = await launchBrowser();
const { page } = await openPage(browser, { url: server.url, width: Number(width), height: Number(height), stored: JSON.stringify({ tab: tool }) });
await page.waitForTimeout(300);
await page.screenshot({ path: out });
await browser.close();
await server.close();
