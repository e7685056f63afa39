// Opens a report page in Debian's headless Chromium and measures what a
// reader waits for and what the page costs: the time from the start of the
// navigation until the script has drawn the chart and the works table, the
// page's size, and the JavaScript heap in use once it stands (after a
// garbage collection). Prints one Markdown row; exits 1 when a console error
// or a request other than the page itself occurred.
//
//   node bench/page_open.mjs REPORT_DIR [ROUNDS]
// playwright-core is taken from tests/report/browser/node_modules.
import { statSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/report/browser/package.json'));
const { chromium } = require('playwright-core');

const [reportDir, roundsArg] = process.argv.slice(2);
if (!reportDir) {
  console.error('usage: node bench/page_open.mjs REPORT_DIR [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsArg || 3);
const file = path.resolve(reportDir, 'index.html');
const url = pathToFileURL(file).href;
const executablePath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-headless-shell'])
  .toString().trim();
const browser = await chromium.launch({ executablePath, headless: true, args: ['--js-flags=--expose-gc'] });
const times = [], heaps = [];
let trouble = [];
for (let r = 0; r < rounds; r++) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  page.on('console', (m) => { if (m.type() === 'error') trouble.push(m.text()); });
  page.on('pageerror', (e) => trouble.push(String(e)));
  page.on('request', (q) => { if (q.url() !== url) trouble.push('request ' + q.url()); });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#works-body tr');
  // The load event comes after the script ran; the table is drawn by then.
  const ms = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return nav.loadEventEnd - nav.startTime;
  });
  const cdp = await page.context().newCDPSession(page);
  await page.evaluate(() => window.gc && window.gc());
  const { metrics } = await cdp.send('Performance.getMetrics').catch(async () => {
    await cdp.send('Performance.enable');
    return cdp.send('Performance.getMetrics');
  });
  let heap = metrics.find((m) => m.name === 'JSHeapUsedSize');
  if (!heap) {
    await cdp.send('Performance.enable');
    heap = (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'JSHeapUsedSize');
  }
  times.push(ms);
  heaps.push(heap.value);
  await page.close();
}
await browser.close();
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const mib = (b) => (b / 1048576).toFixed(1);
console.log('| page | opens in (median of ' + rounds + ') | JS heap in use | problems |');
console.log('|---:|---:|---:|---|');
console.log(`| ${mib(statSync(file).size)} MiB | ${(median(times) / 1000).toFixed(2)} s | ${mib(median(heaps))} MiB | ${trouble.length ? trouble.slice(0, 3).join('; ') : 'none'} |`);
process.exit(trouble.length ? 1 : 0);
