// The report page in a real browser: node report_test.mjs PAGE.html OUT [NOLPKIT SET]
//
// Opens PAGE.html (the real set's page, strength matrix and supplementary tests) from
// the file system in headless Chromium through puppeteer-core and checks it as a setter
// would use it: nothing fetched and no error on the console, every section there, the
// statistics sorted by a column's heading, the strength matrix as a judge's view (times,
// limits, filters, a head that stays in sight, a wrong answer's cell leading to its
// case), the case viewer (a near miss drawn with its unmatched points listed, turned,
// zoomed only while it has the focus, sharp on a dense screen, any case of a test's
// file), the page at 390 px wide with nothing but its own boxes scrolling sideways, the
// page without JavaScript, axe-core's accessibility rules at 1280 and 390 px, and the
// printed PDF (every column on A4, the matrix's head on each of its pages).
//
// With NOLPKIT and SET it also makes a damaged copy of the set (a second blank on line 2
// of nolp.i09, line 3 of nolp.o05 turned from YES to NO or back) and its page, and checks
// that the page explains it: every fault in the terminal's form, as validate, check and
// verify print it, each a link to its line; a statistics row for every test; figures
// compared only over what was read.
//
// Saves the pictures into OUT: report-desktop.png, report-phone.png, report-matrix.png,
// report-viewer.png, report-broken.png and report-print-{verdicts,stats,matrix}.png (pages
// of OUT/report.pdf, with pdftoppm). Chromium is $CHROMIUM, else chromium on PATH. Exit status: 0 all
// well, 1 a check failed, 77 skipped (no browser, or puppeteer-core not installed: npm
// ci here); in CI (CI=true), which installs both, a missing one fails the test instead.
import { execFileSync, spawnSync } from 'node:child_process';
import {
  cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const Skipped = 77;
const PageLimit = 6 * 1000 * 1000;  // bytes: the page of the real set, supplementary tests and all

function skip(why) {
  if (process.env.CI === 'true') {
    console.log(`report_browser: FAIL: ${why}, and CI runs this test`);
    process.exit(1);
  }
  console.log(`report_browser skipped: ${why}`);
  process.exit(Skipped);
}

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (dir && existsSync(candidate)) return candidate;
    }
  }
  return null;
}

const [pageFile, outDir, kitArgument, setDir] = process.argv.slice(2);
const nolpkit = kitArgument && path.resolve(kitArgument);
if (!pageFile || !outDir) {
  console.error('usage: node report_test.mjs PAGE.html OUT [NOLPKIT SET]');
  process.exit(2);
}
if (!existsSync(pageFile)) {
  console.error(`report_browser: ${pageFile}: no such file`);
  process.exit(1);
}
let puppeteer, axeSource;
try {
  puppeteer = (await import('puppeteer-core')).default;
  axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
} catch (error) {
  skip(`puppeteer-core or axe-core is not installed (run npm ci in testing/browser): ${error.message}`);
}
const chromium = process.env.CHROMIUM || onPath(['chromium', 'chromium-browser']);
if (!chromium || !existsSync(chromium)) skip('no chromium on PATH, and CHROMIUM names none');
mkdirSync(outDir, { recursive: true });

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// The damaged copy and its page, made before the browser starts.
let brokenPage = null;
let terminal = null;  // the faults validate, check and verify print of the damaged copy
if (nolpkit && setDir) {
  const bad = path.join(outDir, 'setbad');
  rmSync(bad, { recursive: true, force: true });
  cpSync(setDir, bad, { recursive: true });
  const damage = (name, line, change) => {
    const file = path.join(bad, name);
    const lines = readFileSync(file, 'latin1').split('\r\n');
    lines[line - 1] = change(lines[line - 1]);
    writeFileSync(file, lines.join('\r\n'), 'latin1');
  };
  damage('nolp.i09', 2, (l) => l.replace(' ', '  '));
  damage('nolp.o05', 3, (l) => (l === 'YES' ? 'NO' : 'YES'));
  brokenPage = path.join(outDir, 'broken.html');
  // Run from OUT, so that the files are named as a setter there would name them.
  const made = spawnSync(nolpkit, ['report', 'broken.html', '-C', 'setbad', '--no-strength'],
                         { encoding: 'utf8', cwd: outDir });
  check(made.status === 1 && existsSync(brokenPage),
        `report on the damaged copy writes its page and ends with 1 (${made.status}: ${made.stdout.trim()})`);
  const faults = (...args) => {
    const run = spawnSync(nolpkit, args, { encoding: 'utf8', cwd: outDir });
    return `${run.stdout}\n${run.stderr}`.split('\n').filter((l) => /^\S+:\d+:\d+: /.test(l));
  };
  const inputs = readdirSync(bad).filter((n) => /\.i\d\d$/.test(n)).sort().map((n) => `setbad/${n}`);
  terminal = {
    validate: faults('validate', ...inputs),
    check: faults('check', 'setbad'),
    verify: faults('verify', 'setbad'),
  };
}

// Without the background-networking flags Chromium keeps calling out to hosts it
// cannot reach; --no-sandbox only where Chromium refuses to start without it.
const profile = mkdtempSync(path.join(tmpdir(), 'nolp-chromium-'));
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--font-render-hinting=none',
              '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,  // --headless
  userDataDir: profile,
  args,
  defaultViewport: { width: 1280, height: 900 },
});

const consoleErrors = [];
const failedRequests = [];
const outsideRequests = [];
async function open(file, { width = 1280, height = 900, scale = 1, script = true } = {}) {
  const page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  page.on('requestfailed', (request) => failedRequests.push(request.url()));
  page.on('request', (request) => {
    if (!/^(file|data|about|blob):/.test(request.url())) outsideRequests.push(request.url());
  });
  await page.setJavaScriptEnabled(script);
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  await page.goto(pathToFileURL(path.resolve(file)).href, { waitUntil: 'load' });
  return page;
}

// axe-core's rules on the page as it stands; the violations, "rule: nodes".
async function axe(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id} (${v.nodes.length}): ${v.nodes[0].target}`);
  });
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent.trim());

// A part of the checks: an exception in it (an element missing) is its failure, and the
// other parts still run.
async function part(what, run) {
  try {
    await run();
  } catch (error) {
    check(false, `${what}: ${error.message.split('\n')[0]}`);
  }
}

const embeddedCases = (page) => page.evaluate(() =>
  JSON.parse(document.getElementById('report-data').textContent).cases.map(
    (c, index) => ({ index, t: c.t, i: c.i, y: c.y, n: c.n, u: c.u })));

async function overview(page) {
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
  // The style and the script are the kit's page.css and page.js, as they are.
  const html = readFileSync(pageFile, 'utf8');
  const source = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'kit', 'report');
  for (const [file, open, close] of [['page.css', '<style>\n', '</style>'], ['page.js', '<script>\n', '</script>']]) {
    const at = html.lastIndexOf(open);
    const body = html.slice(at + open.length, html.indexOf(close, at));
    check(existsSync(path.join(source, file)) && body === readFileSync(path.join(source, file), 'utf8'),
          `the page's ${file === 'page.css' ? 'style' : 'script'} is kit/report/${file}, whole`);
  }
  // And its skeleton is page.html: every piece of it between two @NAME@ marks is in the
  // page in its order.
  const skeleton = readFileSync(path.join(source, 'page.html'), 'utf8').split(/@[A-Z_]+@/);
  let from = 0;
  const inOrder = skeleton.every((piece) => {
    const at = html.indexOf(piece, from);
    from = at + piece.length;
    return at >= 0;
  });
  check(inOrder && html.startsWith(skeleton[0]), "the page's skeleton is kit/report/page.html");
  const size = statSync(pageFile).size;
  check(size < PageLimit, `the page is ${size.toLocaleString('en')} bytes, under ${PageLimit.toLocaleString('en')}`);

  // The top of the page: the kit's version, the day, the limits.
  const facts = await text(page, 'dl.facts');
  check(/nolpkit\s*\d/.test(facts) && /made\s*\d{4}-\d\d-\d\d/.test(facts) &&
        /time limit\s*[\d.]+ s/.test(facts) && /memory limit\s*\d+ MiB/.test(facts),
        `the top says the kit's version, the date and the limits: ${facts}`);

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

  // The statistics picture: YES and NO by pattern as well as colour, every text legible.
  const picture = await page.$eval('#stats figure svg', (svg) => {
    const luminance = (colour) => {
      const m = colour.match(/\d+/g).map(Number).slice(0, 3).map((c) => {
        const v = c / 255;
        return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * m[0] + 0.7152 * m[1] + 0.0722 * m[2];
    };
    const contrast = (a, b) => {
      const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
      return (x + 0.05) / (y + 0.05);
    };
    const texts = [...svg.querySelectorAll('text')].map((t) => contrast(getComputedStyle(t).fill, 'rgb(255,255,255)'));
    const fills = new Set([...svg.querySelectorAll('rect title')].map((t) => t.parentNode.getAttribute('fill')));
    return { least: Math.min(...texts), hatched: fills.has('url(#no-hatch)') && !!svg.querySelector('pattern#no-hatch') };
  });
  check(picture.hatched, 'the picture draws NO hatched, YES solid');
  check(picture.least >= 4.5, `every text of the picture has 4.5:1 contrast or more (least ${picture.least.toFixed(2)})`);

}

async function strengthMatrix(page) {
  // The strength matrix as a judge's view.
  const matrix = await page.evaluate(() => {
    const table = document.getElementById('matrix');
    const cells = [...table.tBodies[0].querySelectorAll('td')];
    const heads = [...table.tHead.rows[0].cells];
    const names = heads.slice(1).map((h) => h.querySelector('.name'));
    return {
      cells: cells.length,
      timed: cells.filter((c) => /^\d+\.\d+$/.test(c.querySelector('.sec')?.textContent || '')).length,
      titled: cells.filter((c) => / s, [\d.]+ MiB/.test(c.title)).length,
      headHeight: table.tHead.getBoundingClientRect().height,
      slowest: heads.slice(1).every((h) => /^\d+\.\d+$|^\u2014$/.test(h.querySelector('.slowest').textContent)),
      corner: heads[0].textContent,
      // A rotated name on one line is as wide as one line of text.
      whole: names.every((n) => n.getBoundingClientRect().width < 1.6 * parseFloat(getComputedStyle(n).fontSize) * 1.5),
      alone: table.querySelectorAll('tbody tr.alone').length,
      rows: table.tBodies[0].rows.length,
      marks: [...table.tBodies[0].querySelectorAll('th .mark')].length,
      linked: table.querySelectorAll('a[data-case]').length,
      survivors: heads.filter((h) => h.classList.contains('survivor')).length,
      chart: !!document.querySelector('#strength figure svg') &&
             /time limit/.test(document.querySelector('#strength figure svg').textContent),
    };
  });
  check(matrix.cells > 0 && matrix.timed === matrix.cells,
        `every cell of the matrix shows its time (${matrix.timed} of ${matrix.cells})`);
  check(matrix.titled === matrix.cells, 'every cell tells its time and peak memory on hover');
  check(matrix.slowest && /slowest, of [\d.]+ s/.test(matrix.corner),
        'the head gives each solution\'s slowest time and the time limit');
  check(matrix.headHeight < 220, `the matrix's head is compact (${Math.round(matrix.headHeight)} px)`);
  check(matrix.whole, 'no solution\'s name is broken in the head');
  check(matrix.marks === matrix.alone && matrix.marks < matrix.rows / 2,
        `only the tests that reject something alone are marked (${matrix.marks} of ${matrix.rows})`);
  check(matrix.chart, 'a time chart per solution against the time limit');
  await page.click('#show-memory');
  check(await page.$eval('#matrix td .mem', (e) => getComputedStyle(e).display !== 'none'),
        'the toggle shows peak memory in the cells');
  await page.click('#show-memory');
  await page.click('#only-alone');
  const aloneShown = await page.$$eval('#matrix tbody tr', (rows) => rows.filter((r) => !r.hidden).length);
  check(aloneShown === matrix.alone, `"only the tests that reject something alone" leaves ${aloneShown} rows`);
  await page.click('#only-alone');
  await page.click('#only-survivors');
  const columnsShown = await page.$$eval('#matrix thead th', (h) => h.filter((c) => !c.hidden).length);
  check(columnsShown === matrix.survivors + 1, `"only survivors" leaves ${columnsShown - 1} solution columns`);
  await page.click('#only-survivors');
  // The head stays in sight while the matrix scrolls under it.
  const stays = await page.evaluate(() => {
    const box = document.querySelector('.matrix-box');
    box.scrollIntoView();
    box.scrollTop = 600;
    box.scrollLeft = 300;
    const head = document.querySelector('#matrix thead th:nth-child(3)').getBoundingClientRect();
    const first = document.querySelector('#matrix tbody tr:nth-child(20) th').getBoundingClientRect();
    const edge = box.getBoundingClientRect();
    const result = Math.abs(head.top - edge.top) < 2 && Math.abs(first.left - edge.left) < 2;
    box.scrollTop = 0;
    box.scrollLeft = 0;
    return result;
  });
  check(stays, 'the matrix\'s head and its column of tests stay in sight while it scrolls');
  const matrixPicture = path.join(outDir, 'report-matrix.png');
  // Its first rows alone, to keep the picture small.
  await page.$eval('.matrix-box', (e) => { e.style.maxHeight = '440px'; });
  await (await page.$('.matrix-box')).screenshot({ path: matrixPicture });
  await page.$eval('.matrix-box', (e) => { e.style.maxHeight = ''; });

  // A wrong answer's cell leads to its case in the viewer.
  check(matrix.linked > 0, `${matrix.linked} wrong answers' cells lead to their case`);
  const link = await page.$eval('#matrix a[data-case]', (a) => {
    const cell = a.closest('td');
    return { index: Number(a.dataset.case), title: cell.title };
  });
  await page.click('#matrix a[data-case]');
  const cases = await embeddedCases(page);
  const target = cases[link.index];
  check((await page.$eval('#viewer-test', (s) => s.value)) === target.t &&
        Number(await page.$eval('#viewer-case', (s) => s.value)) === link.index &&
        link.title.includes(`case ${target.i}:`),
        `the cell "${link.title}" shows ${target.t} case ${target.i} in the viewer`);

}

async function viewer(page) {
  // The viewer: the near miss with the fewest unmatched points among the NO cases.
  const cases = await embeddedCases(page);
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
  if (near) {
    await page.select('#viewer-test', near.t);
    await page.select('#viewer-case', String(near.index));
    const shown = await canvasPixels();
    check(shown.drawn > 1000, `${near.t} case ${near.i} is drawn (${shown.drawn} pixels)`);
    check(shown.unmatched > 0, 'its unmatched points are drawn in their own colour');
    check((await text(page, '#viewer-n')) === String(near.n), `n is shown: ${near.n}`);
    check((await text(page, '#viewer-answer')) === 'NO', 'the answer NO is shown');
    check((await text(page, '#viewer-unmatched')) === String(near.u),
          `the kit's count of unmatched points is shown: ${near.u}`);
    check((await text(page, '#viewer-unmatched-page')) === String(near.u),
          "the page's own count agrees with the kit's");
    // The unmatched points listed: coordinates, the case's line and each point's column,
    // which must be where its first number stands in that line.
    const listed = await page.$$eval('#viewer-unmatched-list tbody tr', (rows) =>
      rows.map((r) => [...r.cells].map((c) => c.textContent)));
    const folder = /^nolp\./.test(near.t) ? setDir : path.join(path.dirname(pageFile), 'extra');
    const line = readFileSync(path.join(folder || '.', near.t), 'latin1')
      .split('\r\n')[near.i];
    const placed = listed.every(([, x, y, z, lineNo, col]) =>
      Number(lineNo) === near.i + 1 && line.slice(Number(col) - 1).startsWith(`${x} ${y} ${z}`));
    check(listed.length === Math.min(near.u, 200) && placed,
          `its ${listed.length} unmatched points are listed with coordinates and their place in line ${near.i + 1}`);

    // A drag turns the drawing; so do the arrow keys and the zoom button; the wheel zooms
    // only while the drawing has the focus; reset brings the first view back exactly.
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
    const scrolled = await page.evaluate(() => window.scrollY);
    await page.mouse.move(x, y);
    await page.mouse.wheel({ deltaY: -200 });
    await page.waitForFunction((s) => window.scrollY !== s, { timeout: 2000 }, scrolled).catch(() => {});
    check((await canvasPixels()).signature === zoomed.signature &&
          (await page.evaluate(() => window.scrollY)) !== scrolled,
          'the wheel over the drawing without the focus scrolls the page and zooms nothing');
    await page.focus('#viewer-canvas');
    await page.mouse.wheel({ deltaY: 200 });
    check((await canvasPixels()).signature !== zoomed.signature, 'with the focus, the wheel zooms');
    await page.click('#viewer-reset');
    check((await canvasPixels()).signature === shown.signature, 'reset brings back the first view');
    check(/Keys on the drawing/.test(await text(page, '#viewer-keys')), 'the keys are shown');
    const viewerPicture = path.join(outDir, 'report-viewer.png');
    await (await page.$('#viewer')).screenshot({ path: viewerPicture });
  }

  await anyCase(page, cases, canvasPixels);
}

async function anyCase(page, cases, canvasPixels) {
  // Any case of any test: a test's file opened in the page, a case it does not embed.
  const setFile = setDir && path.join(setDir, 'nolp.i17');
  if (setFile && existsSync(setFile)) {
    const embedded = new Set(cases.filter((c) => c.t === 'nolp.i17').map((c) => c.i));
    const chosen = [...Array(60).keys()].map((k) => k + 1).find((k) => !embedded.has(k));
    await (await page.$('#viewer-file')).uploadFile(setFile);
    await page.waitForFunction(() => document.getElementById('viewer-test').value.includes('(opened)'));
    const index = await page.$$eval('#viewer-case option', (options, chosen) =>
      options.find((o) => o.textContent.startsWith(`case ${chosen} `))?.value, chosen);
    await page.select('#viewer-case', index);
    const lines = readFileSync(setFile, 'latin1').split('\r\n');
    check(Number(await text(page, '#viewer-n')) === lines[chosen].split(' ').length / 3 &&
          (await canvasPixels()).drawn > 1000,
          `case ${chosen} of nolp.i17, not embedded, is shown from the file opened`);
  }

}

async function dense() {
  // A dense screen: the drawing's pixels follow devicePixelRatio.
  const densePage = await open(pageFile, { scale: 2 });
  const sharp = await densePage.$eval('#viewer-canvas', (c) => ({ pixels: c.width, css: c.clientWidth }));
  check(sharp.pixels === 2 * sharp.css, `at devicePixelRatio 2 the drawing has ${sharp.pixels} pixels for ${sharp.css} CSS pixels`);
  await densePage.close();
}

async function paper(page) {
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(outDir, 'report-desktop.png') });
  const violations = await axe(page);
  check(violations.length === 0, `axe: no violation at 1280 px${violations.length ? ': ' + violations.join(' | ') : ''}`);

  // Print: the viewer left out; on A4 every column of every table within its page (the
  // matrix and the statistics on landscape pages), the matrix's head on each of its pages.
  await page.emulateMediaType('print');
  check(await page.$eval('#viewer', (e) => getComputedStyle(e).display === 'none'),
        'the print style leaves the viewer out');
  await page.emulateMediaType(null);  // 'screen' would print the page as the screen shows it
  const pdf = path.join(outDir, 'report.pdf');
  await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  printed(pdf);
}

// The PDF's pages: what pdftotext reads off them, and each as a picture (pdftoppm).
function printed(pdf) {
  const pdftotext = onPath(['pdftotext']);
  const pdftoppm = onPath(['pdftoppm']);
  if (!pdftotext || !pdftoppm) {
    check(process.env.CI !== 'true', 'pdftotext and pdftoppm (poppler-utils) read the printed page');
    return;
  }
  const pages = execFileSync(pdftotext, ['-layout', pdf, '-'], { encoding: 'utf8' }).split('\f');
  const matrixPages = pages.filter((p) => /nolp\.i\d\d\s+(AC|WA|TLE)/.test(p));
  check(matrixPages.length > 0 && matrixPages.every((p) => /slowest, of/.test(p)),
        `the matrix's head is printed on each of its ${matrixPages.length} pages`);
  check(matrixPages.length > 0 && matrixPages.every((p) => /cubic_count|xy_map/.test(p)) &&
        pages.some((p) => /tests that reject it/.test(p)),
        'the matrix prints every column');
  check(pages.some((p) => /greatest\s+coordinate/.test(p)) &&
        pages.some((p) => /^\s*48\s+100\s+960\s+1,000\s+97,978\s.*14,113\s*$/m.test(p)),
        'the statistics print every column, the last one whole');
  // Three pages as pictures: the first, the first of the statistics, the first of the matrix.
  const chosen = {
    verdicts: 1,
    stats: pages.findIndex((p) => /^\s*48\s+100\s+960\s/m.test(p)) + 1,
    matrix: pages.indexOf(matrixPages[0]) + 1,
  };
  for (const [name, number] of Object.entries(chosen)) {
    if (number < 1) continue;
    execFileSync(pdftoppm, ['-r', '50', '-png', '-singlefile', '-f', String(number), '-l', String(number),
                            pdf, path.join(outDir, `report-print-${name}`)]);
  }
  console.log(`printed: ${pages.length - 1} pages; pages ${Object.values(chosen).join(', ')} as report-print-*.png`);
}

async function phone() {
  const page = await open(pageFile, { width: 390, height: 844 });
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  check(width <= 390, `at 390 px the page does not scroll sideways (${width} px wide)`);
  await page.screenshot({ path: path.join(outDir, 'report-phone.png') });
  const violations = await axe(page);
  check(violations.length === 0, `axe: no violation at 390 px${violations.length ? ': ' + violations.join(' | ') : ''}`);
  await page.close();
}

async function withoutScript() {
  const page = await open(pageFile, { script: false });
  const state = await page.evaluate(() => ({
    controls: [...document.querySelectorAll('#viewer-canvas, #viewer-test, .filters input, #stats-table button')]
      .filter((e) => e.getClientRects().length > 0).length,
    said: [...document.querySelectorAll('noscript')].map((n) => n.textContent).join(' '),
  }));
  check(state.controls === 0, 'without JavaScript no control that needs it is shown');
  check(/need JavaScript/.test(state.said), `and a sentence says what needs it: "${state.said.trim().slice(0, 60)}…"`);
  await page.close();
}

async function broken() {
  const page = await open(brokenPage);
  const seen = await page.evaluate(() => {
    const verdicts = {};
    for (const row of document.querySelectorAll('#verdicts table:first-of-type tbody tr')) {
      const command = row.cells[0].textContent;
      if (row.cells[1].textContent !== 'the set') continue;
      verdicts[command] = {
        result: row.cells[3].textContent,
        faults: [...row.cells[4].querySelectorAll('li')].map((li) => li.textContent),
        linked: [...row.cells[4].querySelectorAll('li a[href^="#fault-"]')].every((a) => {
          const view = document.querySelector(a.getAttribute('href'));
          return view && view.querySelector('mark') && view.textContent.includes(a.textContent);
        }),
      };
    }
    const rows = [...document.querySelectorAll('#stats-table tbody tr')];
    const nine = rows.find((r) => r.cells[0].textContent === '9');
    const figures = Object.fromEntries([...document.querySelectorAll('#verdicts h3 + div tbody tr')].map(
      (r) => [r.cells[0].textContent, r.cells[3].textContent]));
    const tests = [...document.querySelectorAll('#viewer-test option')].map((o) => o.value);
    return {
      verdicts, rows: rows.length, figures, tests,
      nine: nine ? nine.textContent : '',
      nineLink: !!(nine && nine.querySelector('a[href^="#fault-"]')),
      full: rows.filter((r) => r.cells.length === 11).length,
      picture: !!document.querySelector('#stats figure svg'),
      note: document.querySelector('#viewer > p:nth-of-type(2)').textContent,
    };
  });
  for (const command of ['validate', 'check', 'verify']) {
    const v = seen.verdicts[command] || { faults: [] };
    check(v.faults.length > 0 && v.faults.every((f) => /^\S+:\d+:\d+: /.test(f)) && v.linked,
          `${command}: every fault as FILE:LINE:COLUMN: what, each a link to the view of its line`);
    check([...v.faults].sort().join('\n') === [...terminal[command]].sort().join('\n'),
          `${command}: the page's faults are the terminal's: ${v.faults.join(' | ')}`);
  }
  check(seen.verdicts.check?.result === '2 of 48 tests do not agree',
        `check counts as the terminal does: ${seen.verdicts.check?.result}`);
  check(seen.rows === 48 && seen.full === 47 && seen.picture,
        `every valid test keeps its statistics row (${seen.full} of ${seen.rows}), and the picture stays`);
  check(/not read: setbad\/nolp\.i09:2:6: /.test(seen.nine) && seen.nineLink,
        `the row of test 9 says why it is not read: ${seen.nine}`);
  check(/not compared/.test(seen.figures.cases) && /nolp\.i09/.test(seen.figures.cases),
        `the published cases are not compared with a part, and nolp.i09 is named: ${seen.figures.cases}`);
  check(/47 tests read/.test(seen.note) && /nolp\.i09/.test(seen.note) &&
        seen.tests.filter((t) => /^nolp\.i\d\d$/.test(t)).length === 47,
        'the viewer says 47 tests and offers 47');
  await page.screenshot({ path: path.join(outDir, 'report-broken.png') });
  await page.close();
}

try {
  const page = await open(pageFile);
  await part('the overview', () => overview(page));
  await part('the strength matrix', () => strengthMatrix(page));
  await part('the viewer', () => viewer(page));
  await part('a dense screen', dense);
  await part('paper', () => paper(page));
  await page.close();
  await part('a phone', phone);
  await part('without JavaScript', withoutScript);
  if (brokenPage) await part('the damaged copy', broken);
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
