// The report page in a real browser: node report_test.mjs PAGE.html OUT
//
// Opens PAGE.html from the file system in headless Chromium through puppeteer-core and
// checks it as a setter would use it: nothing fetched and no error on the console,
// every section there, the statistics table sorted by a column's heading, a near miss
// chosen in the case viewer drawn with the kit's count of unmatched points beside it,
// the drawing turned by a drag, the keyboard and the buttons, and the viewer left out
// of print. Saves OUT/report-page.png and OUT/report-viewer.png.
//
// Chromium is $CHROMIUM, else chromium on PATH. Exit status: 0 all well, 1 a check
// failed, 77 skipped (no browser, or puppeteer-core not installed: npm ci here); in CI
// (CI=true), which installs both, a missing one fails the test instead.
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const Skipped = 77;

function skip(why) {
  if (process.env.CI === 'true') {
    console.log(`report_browser: FAIL: ${why}, and CI runs this test`);
    process.exit(1);
  }
  console.log(`report_browser skipped: ${why}`);
  process.exit(Skipped);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (dir && existsSync(candidate)) return candidate;
    }
  }
  return null;
}

const [pageFile, outDir] = process.argv.slice(2);
if (!pageFile || !outDir) {
  console.error('usage: node report_test.mjs PAGE.html OUT');
  process.exit(2);
}
if (!existsSync(pageFile)) {
  console.error(`report_browser: ${pageFile}: no such file`);
  process.exit(1);
}
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch (error) {
  skip(`puppeteer-core is not installed (run npm ci in testing/browser): ${error.message}`);
}
const chromium = findChromium();
if (!chromium || !existsSync(chromium)) skip('no chromium on PATH, and CHROMIUM names none');
mkdirSync(outDir, { recursive: true });

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// Without the background-networking flags Chromium keeps calling out to hosts it
// cannot reach; --no-sandbox only where Chromium refuses to start without it.
const profile = mkdtempSync(path.join(tmpdir(), 'nolp-chromium-'));
const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
              '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,  // --headless
  userDataDir: profile,
  args,
  defaultViewport: { width: 1280, height: 900 },
});

try {
  const page = await browser.newPage();
  const consoleErrors = [];
  const failedRequests = [];
  const outsideRequests = [];
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  page.on('requestfailed', (request) => failedRequests.push(request.url()));
  page.on('request', (request) => {
    if (!/^(file|data|about):/.test(request.url())) outsideRequests.push(request.url());
  });

  await page.goto(pathToFileURL(path.resolve(pageFile)).href, { waitUntil: 'load' });

  // Every section with its heading and its line of explanation.
  for (const id of ['verdicts', 'stats', 'strength', 'extra', 'digests', 'viewer']) {
    const found = await page.evaluate((id) => {
      const section = document.getElementById(id);
      const heading = section && section.querySelector('h2');
      const explain = section && section.querySelector('p.explain');
      return Boolean(heading && heading.textContent.trim() && explain &&
                     explain.textContent.trim());
    }, id);
    check(found, `section ${id} with its heading and explanation`);
  }

  // Sorting: by points (a click), then back by test (Enter on the heading's button).
  const column = (index) => page.$$eval('#stats-table tbody tr', (rows, index) =>
    rows.map((row) => Number(row.cells[index].getAttribute('data-v'))), index);
  const sortState = (index) => page.$eval('#stats-table thead tr', (row, index) =>
    row.cells[index].getAttribute('aria-sort'), index);
  const heading = (index) => `#stats-table thead th:nth-child(${index + 1}) button`;
  const before = await column(0);
  await page.click(heading(4));
  const points = await column(4);
  const ascending = points.every((v, i) => i === 0 || points[i - 1] <= v);
  check(points.length > 1 && ascending, 'a click on "points" sorts the rows by points');
  check((await sortState(4)) === 'ascending', 'the heading says aria-sort="ascending"');
  check((await column(0)).join() !== before.join(), 'sorting reorders the rows');
  await page.click(heading(4));
  const down = await column(4);
  check(down.every((v, i) => i === 0 || down[i - 1] >= v) && (await sortState(4)) === 'descending',
        'a second click sorts them the other way');
  await page.focus(heading(0));
  await page.keyboard.press('Enter');
  check((await column(0)).join() === [...before].sort((a, b) => a - b).join(),
        'Enter on the heading of "test" sorts by test');

  // The viewer: the near miss with the fewest unmatched points among the NO cases.
  const cases = await page.evaluate(() =>
    JSON.parse(document.getElementById('report-data').textContent).cases.map(
      (c, index) => ({ index, t: c.t, i: c.i, y: c.y, n: c.n, u: c.u })));
  const nearMisses = cases.filter((c) => !c.y && c.u > 0 && c.u <= c.n / 10);
  check(nearMisses.length > 0, 'the page embeds a NO near miss');
  const near = nearMisses.sort((a, b) => a.u - b.u)[0];
  const canvasPixels = () => page.$eval('#viewer-canvas', (canvas) => {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let drawn = 0, unmatched = 0, signature = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      if (r < 250 || g < 250 || b < 250) ++drawn;
      if (Math.abs(r - 216) < 12 && Math.abs(g - 67) < 12 && Math.abs(b - 21) < 12) ++unmatched;
      signature = (signature * 31 + r + 7 * g + 13 * b) % 1000000007;
    }
    return { drawn, unmatched, signature };
  });
  const text = (selector) => page.$eval(selector, (e) => e.textContent.trim());
  if (near) {
    await page.select('#viewer-test', near.t);
    await page.select('#viewer-case', String(near.index));
    const shown = await canvasPixels();
    check(shown.drawn > 1000, `${near.t} case ${near.i} is drawn (${shown.drawn} pixels)`);
    check(shown.unmatched > 0, 'its unmatched points are drawn in their own colour');
    check((await text('#viewer-n')) === String(near.n), `n is shown: ${near.n}`);
    check((await text('#viewer-answer')) === 'NO', 'the answer NO is shown');
    check((await text('#viewer-unmatched')) === String(near.u),
          `the kit's count of unmatched points is shown: ${near.u}`);
    check((await text('#viewer-unmatched-page')) === String(near.u),
          "the page's own count agrees with the kit's");

    // A drag turns the drawing; so do the arrow keys and the zoom button; reset brings
    // the first view back exactly.
    await page.$eval('#viewer-canvas', (e) => e.scrollIntoView({ block: 'center' }));
    const box = await (await page.$('#viewer-canvas')).boundingBox();
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 90, y + 40, { steps: 6 });
    await page.mouse.up();
    const dragged = await canvasPixels();
    check(dragged.signature !== shown.signature && dragged.drawn > 1000,
          'a drag changes the drawing');
    await page.focus('#viewer-canvas');
    await page.keyboard.press('ArrowLeft');
    check((await canvasPixels()).signature !== dragged.signature, 'an arrow key turns it');
    const turned = await canvasPixels();
    await page.click('#viewer-zoom-in');
    const zoomed = await canvasPixels();
    check(zoomed.signature !== turned.signature, 'the + button zooms');
    await page.mouse.move(x, y);
    await page.mouse.wheel({ deltaY: 200 });
    check((await canvasPixels()).signature !== zoomed.signature, 'the wheel zooms');
    await page.click('#viewer-reset');
    check((await canvasPixels()).signature === shown.signature, 'reset brings back the first view');
  }

  await page.emulateMediaType('print');
  check(await page.$eval('#viewer', (e) => getComputedStyle(e).display === 'none'),
        'the print style leaves the viewer out');
  await page.emulateMediaType('screen');

  const pagePicture = path.join(outDir, 'report-page.png');
  const viewerPicture = path.join(outDir, 'report-viewer.png');
  await page.screenshot({ path: pagePicture, fullPage: true });
  await (await page.$('#viewer')).screenshot({ path: viewerPicture });
  console.log(`screenshots: ${pagePicture} ${viewerPicture}`);

  check(consoleErrors.length === 0, `no console error${consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''}`);
  check(failedRequests.length === 0, `no failed request${failedRequests.length ? ': ' + failedRequests.join(' ') : ''}`);
  check(outsideRequests.length === 0, `nothing fetched from outside the file${outsideRequests.length ? ': ' + outsideRequests.join(' ') : ''}`);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`report_browser: ${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('report_browser: all checks passed');
