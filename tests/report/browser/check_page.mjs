// Opens a report's index.html in Debian's headless Chromium and drives what a
// reader does: zoom into years by dragging on the chart and by the year fields,
// leave out the latest cited years (chart, peaks and works table together),
// sort and search the works, choose a year on the chart, open one work with
// its citations per citing year and its citing papers, mark one of its texts
// "not this work" and download the decisions; then runs the report again with
// that file and checks the text left the work. Throughout: no console error
// and no request but the page itself. Writes screenshots at two sizes.
//
//   node check_page.mjs REPORT_DIR REFYEARS_REPORT SCREENSHOT.png [NARROW.png]
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [reportDir, reportBinary, screenshot, narrowShot] = process.argv.slice(2);
if (!reportDir || !reportBinary || !screenshot) {
  console.error('usage: node check_page.mjs REPORT_DIR REFYEARS_REPORT SCREENSHOT.png [NARROW.png]');
  process.exit(2);
}
const analysisDir = path.dirname(path.resolve(reportDir));

// RFC 4180 rows of a CSV file, as objects keyed by the header.
function csv(file) {
  const text = readFileSync(file, 'utf8');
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
const inReport = (dir, file) => csv(path.join(dir, file));

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const series = inReport(reportDir, 'rpys_series.csv').filter((r) => r.in_range === '1');
const allYears = series.map((r) => Number(r.year));
const peaksCsv = inReport(reportDir, 'peaks.csv').filter((p) => p.peak === '1').map((p) => Number(p.year));
const works = inReport(reportDir, 'cited_works.csv');
const members = inReport(reportDir, 'work_members.csv');

const executablePath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-headless-shell'])
  .toString().trim();
const browser = await chromium.launch({ executablePath, headless: true });
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [], requests = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => requests.push(r.url()));
  const url = pathToFileURL(path.resolve(reportDir, 'index.html')).href;
  await page.goto(url, { waitUntil: 'load' });

  const barYears = () => page.$$eval('#spectrogram .yr', (g) => g.map((e) => Number(e.dataset.year)));
  const peakYears = () => page.$$eval('#peak-rows tr', (r) => r.map((e) => Number(e.dataset.year)));
  const column = async (name) => (await page.$$eval('#works-head button', (b) => b.map((e) => e.textContent.replace(/ [\u25b2\u25bc]$/, '')))).indexOf(name);
  const tableColumn = async (name) => {
    const c = await column(name);
    return page.$$eval('#works-body tr', (rows, c) => rows.map((r) => r.children[c].textContent), c);
  };
  const pageInfo = () => page.locator('#page-info').innerText();

  // The chart at first: the whole range, the peaks of peaks.csv, labels apart.
  check(same(await barYears(), allYears), `one bar per year of the range (${allYears.length})`);
  check(same(await peakYears(), peaksCsv), `the peak table lists the peaks of peaks.csv (${peaksCsv.join(' ')})`);
  const boxes = await page.$$eval('#spectrogram .peak-label', (t) => t.map((e) => {
    const b = e.getBBox(); return [b.x, b.y, b.x + b.width, b.y + b.height];
  }));
  const markers = await page.$$eval('#spectrogram .peak', (p) => p.map((e) => {
    const b = e.getBBox(); return [b.x, b.y, b.x + b.width, b.y + b.height];
  }));
  const meet = (a, b) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
  const overlap = boxes.some((a, i) => boxes.some((b, j) => i < j && meet(a, b)) || markers.some((m) => meet(a, m)));
  check(boxes.length > 0 && !overlap, `peak labels drawn, none over another or over a marker (${boxes.length})`);
  // Pointing at a peak's marker shows its year.
  await page.locator(`#spectrogram .peak[data-year="${peaksCsv[0]}"]`).hover({ force: true });
  check((await page.locator('#details').innerText()).startsWith(String(peaksCsv[0]) + ':'),
        'pointing at a peak marker shows its year');

  // Big counts never break: grouped with a no-break space, one line each, on screen and in print.
  const pageText = await page.locator('main').innerText();
  check(!/\d[\u2009 ,]\d{3}\b/.test(pageText.replace(/\d{4}[\u2013-]\d{4}/g, '')) && /\d\u202f\d{3}/.test(pageText),
        'thousands grouped by a narrow no-break space only');
  for (const media of ['screen', 'print']) {
    await page.emulateMedia({ media });
    await page.setViewportSize({ width: 300, height: 900 });
    const lines = await page.$$eval('dl.summary dd, td.num, .n', (els) => els.map((e) => {
      const r = document.createRange(); r.selectNodeContents(e);
      const tops = new Set(Array.from(r.getClientRects()).map((x) => Math.round(x.top)));
      return /\d\u202f\d/.test(e.textContent) ? tops.size : 1;
    }));
    check(lines.every((n) => n === 1), `grouped numbers on one line each (${media}, narrow)`);
  }
  await page.emulateMedia({ media: 'screen' });
  await page.setViewportSize({ width: 1280, height: 900 });

  // Zoom by the year fields.
  await page.fill('#from', '1990');
  await page.fill('#to', '2010');
  await page.locator('#to').dispatchEvent('change');
  const inRange = (y, a, b) => y >= a && y <= b;
  check(same(await barYears(), allYears.filter((y) => inRange(y, 1990, 2010))), 'the year fields zoom the chart to 1990-2010');
  check(same(await peakYears(), peaksCsv.filter((y) => inRange(y, 1990, 2010))), 'and the peak table');
  check((await tableColumn('rpy')).every((y) => inRange(Number(y), 1990, 2010)), 'and the works table');

  // Zoom by dragging from the bar of 1995 to the bar of 2003.
  const centre = async (year) => {
    const b = await page.locator(`#spectrogram .yr[data-year="${year}"] .hit`).boundingBox();
    return [b.x + b.width / 2, b.y + b.height / 2];
  };
  let [x1, y1] = await centre(1995);
  const [x2] = await centre(2003);
  await page.mouse.move(x1, y1);
  await page.mouse.down();
  await page.mouse.move((x1 + x2) / 2, y1, { steps: 4 });
  await page.mouse.move(x2, y1, { steps: 4 });
  await page.mouse.up();
  check(same(await barYears(), allYears.filter((y) => inRange(y, 1995, 2003))), 'dragging from 1995 to 2003 zooms to those years');
  check(await page.inputValue('#from') === '1995' && await page.inputValue('#to') === '2003', 'the year fields follow the drag');
  await page.click('#reset');
  check(same(await barYears(), allYears), 'reset shows the whole range again');

  // The latest years left out: chart, peaks and table at once.
  const latestFrom = Number(await page.evaluate(() => JSON.parse(document.getElementById('page-data').textContent).latest_from));
  check(latestFrom > 0, `the page offers to leave out the cited years from ${latestFrom} on`);
  const peaksBefore = await peakYears();
  await page.check('#latest');
  check(same(await barYears(), allYears.filter((y) => y < latestFrom)), 'the switch leaves the latest years out of the chart');
  // The peaks of the range without them are those a report of that range finds.
  execFileSync(reportBinary, ['--out', 'report-short', '--to', String(latestFrom - 1)], { cwd: analysisDir, stdio: 'ignore' });
  const peaksShort = inReport(path.join(analysisDir, 'report-short'), 'peaks.csv').filter((p) => p.peak === '1').map((p) => Number(p.year));
  check(same(await peakYears(), peaksShort), `the peaks are those of the range up to ${latestFrom - 1} (${peaksShort.join(' ')})`);
  const rpy = await column('rpy');
  await page.click(`#works-head button[data-col="${rpy}"]`);  // latest first
  const newest = Number((await tableColumn('rpy'))[0]);
  check(newest < latestFrom, `the works table stops before ${latestFrom} (newest ${newest})`);
  await page.uncheck('#latest');
  check(same(await peakYears(), peaksBefore), 'switched back: the peaks of the whole range');

  // Sort by citations, both ways; by label.
  const ncrColumn = await column('n_cr');
  await page.click(`#works-head button[data-col="${ncrColumn}"]`);
  const byCount = (await tableColumn('n_cr')).map((v) => Number(v.replace(/\u202f/g, '')));
  const maxCount = Math.max(...works.map((w) => Number(w.n_cr)));
  check(byCount[0] === maxCount && byCount.every((v, i) => i === 0 || byCount[i - 1] >= v), `sorted by n_cr, most cited first (${byCount[0]})`);
  await page.click(`#works-head button[data-col="${ncrColumn}"]`);
  const upward = (await tableColumn('n_cr')).map((v) => Number(v.replace(/\u202f/g, '')));
  check(upward.every((v, i) => i === 0 || upward[i - 1] <= v) && upward[0] === 1, 'and least cited first');
  await page.click(`#works-head button[data-col="${await column('label')}"]`);
  const labels = await tableColumn('label');
  check(labels.every((v, i) => i === 0 || labels[i - 1].localeCompare(v) <= 0), 'sorted by label');

  // Search: the rows are those of cited_works.csv holding the words.
  const word = 'spoof';
  await page.fill('#search', word);
  const expected = works.filter((w) => Object.values(w).join(' ').toLowerCase().includes(word)).length;
  check((await pageInfo()).includes(`of ${String(expected).replace(/\B(?=(\d{3})+(?!\d))/g, '\u202f')} `),
        `searching "${word}" finds the ${expected} works that hold it (${await pageInfo()})`);
  check((await tableColumn('label')).every((l) => l.toLowerCase().includes(word)), 'every row shown holds it');
  await page.fill('#search', '');

  // A year clicked on the chart selects its works.
  const top = works.reduce((a, b) => (Number(b.n_cr) > Number(a.n_cr) ? b : a));
  await page.locator(`#spectrogram .yr[data-year="${top.rpy}"] .hit`).click();
  check((await tableColumn('rpy')).every((y) => y === top.rpy) && (await pageInfo()).includes(`cited in ${top.rpy}`),
        `clicking ${top.rpy} on the chart lists its works`);
  check((await page.locator('#details').innerText()).includes(top.rpy), 'and shows its details');
  // By keyboard: from the first year with the arrow keys, Enter chooses.
  await page.locator('#spectrogram .yr').first().focus();
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  const fourth = String(allYears[3]);
  check(await page.evaluate(() => document.activeElement.getAttribute('data-year')) === fourth &&
        (await page.locator('#year-filter').innerText()) === `Cited year ${fourth}`,
        `the arrow keys and Enter choose ${fourth}, the focus staying on it`);
  await page.keyboard.press('Enter');  // and again: every year

  await page.locator(`#spectrogram .yr[data-year="${top.rpy}"] .hit`).click();
  // One work: its citing years and papers.
  const sortDown = async (c) => {
    while ((await page.locator(`#works-head th:nth-child(${c + 1})`).getAttribute('aria-sort')) !== 'descending') {
      await page.click(`#works-head button[data-col="${c}"]`);
    }
  };
  await sortDown(ncrColumn);
  await page.locator('#works-body tr').first().click();
  check((await page.locator('#work h3').innerText()) === top.label, `the work panel opens ${top.work}`);
  const perYear = await page.$$eval('#citing-chart rect.cy', (r) => r.map((e) => [Number(e.dataset.py), Number(e.textContent.split(': ')[1].replace(/\u202f/g, ''))]));
  check(perYear.reduce((s, [, n]) => s + n, 0) === Number(top.n_cr) && perYear.length === Number(top.n_pyears),
        `its chart has ${top.n_pyears} citing years summing to ${top.n_cr} citations`);
  const citing = await page.$$eval('#citing-list li', (l) => l.map((e) => [Number(e.querySelector('.n').textContent), e.querySelector('.title').textContent]));
  const chartYears = new Set(perYear.map(([y]) => y));
  check(citing.length === Math.min(Number(top.n_cr), 300) && citing.every(([y, t]) => chartYears.has(y) && t.length > 0),
        `it lists its ${citing.length} citing papers with titles and years of the chart`);

  // A work of several texts: mark one "not this work" and download the decisions.
  const count = new Map();
  for (const m of members) count.set(m.work, (count.get(m.work) || 0) + 1);
  const joined = works.filter((w) => count.get(w.work) > 1).sort((a, b) => Number(b.n_cr) - Number(a.n_cr))[0];
  check(joined !== undefined, `a work of several texts (${joined && joined.work})`);
  let marked = null;
  if (joined) {
    await page.fill('#search', joined.label.slice(0, 60));
    const rows = page.locator('#works-body tr');
    const n = await rows.count();
    for (let i = 0; i < n; i++) {
      if ((await rows.nth(i).locator('td.label').innerText()) === joined.label) { await rows.nth(i).click(); break; }
    }
    const other = members.find((m) => m.work === joined.work && m.text !== joined.label);
    marked = other.text;
    const item = page.locator('#member-list li').filter({ hasText: other.text }).first();
    await item.locator('button.not-this').click();
    check((await page.locator('#marks').innerText()).startsWith('1 text'), 'the mark is counted');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const merges = path.join(analysisDir, 'merges.csv');
    await download.saveAs(merges);
    const decisions = csv(merges);
    check(decisions.length === 1 && decisions[0].decision === 'apart' && decisions[0].text_a === other.text &&
          decisions[0].text_b === joined.label, 'the download is a merges file keeping the text apart from the work');
    execFileSync(reportBinary, ['--out', 'report-merged', '--merges', 'merges.csv'], { cwd: analysisDir, stdio: 'ignore' });
    const after = inReport(path.join(analysisDir, 'report-merged'), 'work_members.csv');
    const workOf = (text) => after.find((m) => m.text === text).work;
    check(workOf(marked) !== workOf(joined.label), 'a second report with it keeps the text out of the work');
  }

  check(errors.length === 0, `no console error (${errors.join(' | ') || 'none'})`);
  const elsewhere = requests.filter((r) => r !== url && !r.startsWith('blob:'));
  check(elsewhere.length === 0, `no request but the page itself (${elsewhere.join(' ') || 'none'})`);

  // The page never scrolls sideways; at 1280 px the works table fits it, and
  // narrower a wide table scrolls in its own box.
  await page.fill('#search', '');
  await page.click('#reset');
  // A DOI or URL in a peak's works is one long word: it must break, not
  // widen the page.
  await page.evaluate(() => {
    const item = document.querySelector('table.peaks li');
    if (item) item.append(' 10.1103/PhysRevLett.64.2304.unbroken.' + 'x'.repeat(30));
  });
  for (const width of [1280, 1000, 420]) {
    await page.setViewportSize({ width, height: 900 });
    const [scroll, client, table, box] = await page.evaluate(() => [
      document.documentElement.scrollWidth, document.documentElement.clientWidth,
      document.getElementById('works').getBoundingClientRect().width,
      document.querySelector('.table-wrap').clientWidth]);
    check(scroll <= client, `no sideways scrolling at ${width} px (${scroll} of ${client})`);
    if (width === 1280) check(table <= box + 0.5, `the works table fits the page at 1280 px (${table.toFixed(0)} of ${box})`);
  }
  await page.setViewportSize({ width: 1280, height: 900 });

  const citingRows = new Set(inReport(reportDir, 'multi_rpys.csv').map((r) => r.py));
  const heatRows = await page.locator('#heatmap g.hrow').count();
  check(heatRows === citingRows.size, `one heat-map row per citing year (${heatRows})`);

  // Screenshots: the wide page's chart with a peak pointed at, and a phone's
  // width with the works table and one work open.
  await page.fill('#search', '');
  await page.click('#reset');
  await page.locator('#spectrogram .yr[data-year="2015"] .hit').click();
  await page.locator('#spectrogram .yr[data-year="2004"]').hover();
  await page.setViewportSize({ width: 1280, height: 1150 });
  await page.screenshot({ path: screenshot, fullPage: false });
  if (narrowShot) {
    await page.setViewportSize({ width: 420, height: 900 });
    await page.locator('#works-body tr').first().click();
    const top = await page.evaluate(() => document.getElementById('work').getBoundingClientRect().top + window.scrollY - 60);
    await page.screenshot({ path: narrowShot, fullPage: true, clip: { x: 0, y: top, width: 420, height: 1700 } });
  }
  console.log(`screenshot: ${screenshot}`);
} finally {
  await browser.close();
}
if (failures.length > 0) {
  console.error(`${failures.length} check(s) failed`);
  process.exit(1);
}
