// Opens a report's index.html in Debian's headless Chromium and checks what a
// reader meets: no console error and no request but the page itself, one bar
// per year of the range, the top work of a peak year shown on hover and on
// keyboard focus, one heat-map row per citing year; then writes a screenshot.
//
//   node check_page.mjs REPORT_DIR SCREENSHOT.png
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [reportDir, screenshot] = process.argv.slice(2);
if (!reportDir || !screenshot) {
  console.error('usage: node check_page.mjs REPORT_DIR SCREENSHOT.png');
  process.exit(2);
}

// RFC 4180 rows of a CSV file, as objects keyed by the header.
function csv(file) {
  const text = readFileSync(path.join(reportDir, file), 'utf8');
  const rows = [];
  let row = [], field = '', quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(field); field = ''; }
    else if (c === '\r' && text[i + 1] === '\n') { row.push(field); rows.push(row); row = []; field = ''; i++; }
    else field += c;
  }
  const [header, ...body] = rows;
  return body.map((r) => Object.fromEntries(header.map((h, j) => [h, r[j]])));
}

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const executablePath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-headless-shell'])
  .toString().trim();
const browser = await chromium.launch({ executablePath, headless: true });
try {
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  const errors = [];
  const requests = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => requests.push(r.url()));
  const url = pathToFileURL(path.resolve(reportDir, 'index.html')).href;
  await page.goto(url, { waitUntil: 'load' });

  check(errors.length === 0, `no console error (${errors.join(' | ') || 'none'})`);
  check(requests.length === 1 && requests[0] === url,
        `no request but the page itself (${requests.length} requests)`);

  const series = csv('rpys_series.csv');
  const inRange = series.filter((r) => r.in_range === '1');
  const bars = await page.locator('#spectrogram rect.bar').count();
  check(bars === inRange.length, `one bar per year of the range (${bars} bars, ${inRange.length} years)`);

  const peaks = csv('peaks.csv').filter((p) => p.peak === '1' && p.top_work !== '');
  check(peaks.length > 0, `the report has a peak year with a work (${peaks.length})`);
  if (peaks.length > 0) {
    const strongest = peaks.reduce((a, b) => (Number(b.deviation) > Number(a.deviation) ? b : a));
    const year = page.locator(`#spectrogram .yr[data-year="${strongest.year}"]`);
    await year.hover();
    const shown = await page.locator('#details').innerText();
    check(shown.includes(strongest.top_work.replace(/\s+/g, ' ').trim().slice(0, 60)),
          `hovering ${strongest.year} shows its top work`);
    check(shown.includes(strongest.year), `the details name the year ${strongest.year}`);
    // Keyboard: focus the first year, then move to the peak with the arrow keys.
    await page.locator('#spectrogram .yr').first().focus();
    const first = Number(inRange[0].year);
    for (let y = first; y < Number(strongest.year); y++) await page.keyboard.press('ArrowRight');
    const focused = await page.evaluate(() => document.activeElement.getAttribute('data-year'));
    check(focused === strongest.year, `the arrow keys reach ${strongest.year} (${focused})`);
    const byKey = await page.locator('#details').innerText();
    check(byKey.includes(strongest.top_work.replace(/\s+/g, ' ').trim().slice(0, 60)),
          'keyboard focus shows the top work too');
    await year.hover();
  }

  const citing = new Set(csv('multi_rpys.csv').map((r) => r.py));
  const heatRows = await page.locator('#heatmap g.hrow').count();
  check(heatRows === citing.size, `one heat-map row per citing year (${heatRows} rows, ${citing.size} years)`);

  await page.screenshot({ path: screenshot, fullPage: true });
  console.log(`screenshot: ${screenshot}`);
} finally {
  await browser.close();
}
if (failures.length > 0) {
  console.error(`${failures.length} check(s) failed`);
  process.exit(1);
}
