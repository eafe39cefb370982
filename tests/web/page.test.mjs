// The page around the game: the picture's fetch and the loader's own
// failures, the program's fetch and its failures, a file slow to come, the
// page's words before its script runs, the end and Play again, the canvas's
// size by the sizing rule, the touch buttons, full screen, an iframe, a page
// opened as a file, and the feedback pause in real time.
// The server's misbehaving answers come from a table (answers in
// startServer: a status, a body, a type, a connection broken or stalled):
// a missing or damaged picture or a web page in its place; a program
// missing, cut short, a web page or of another build than the page's
// script; a file that stalls, named after a second and given up after the
// worker's idle time. Play again after a picture fault fetches the picture
// anew. A sandboxed iframe without allow-same-origin says it cannot fetch
// its files; a zelmor.js that never comes, and scripts off, leave the
// page's own words.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import {
  buildDir, canvasAtWait, canvasPixels, firstDifference, launchBrowser, openPage, readIndexedPng, replay, siteDir,
  startServer, pressAtWaits, waitForEnd, waitForWaits,
} from './support.mjs';

const picture = readFileSync(join(siteDir, 'zelpic.bgi'));
const program = readFileSync(join(siteDir, 'zelmor.wasm'));
// Another build of the page's script and program: the build's empty
// program, linked with the same page.js.
const otherBuild = join(buildDir, 'wasm', 'empty');
// How long the service worker waits for the next part of an answer; the
// page without a worker gives up after as long.
const idleLimit = Number(/const idleLimit = (\d+);/.exec(readFileSync(join(siteDir, 'service-worker.js'), 'utf8'))?.[1]);
assert.ok(idleLimit > 0, 'the service worker names its idle limit');
const stoppedComing = (bytes, announced) => new RegExp(`, but the file stopped coming: nothing more came for `
  + `${idleLimit / 1000} seconds after ${bytes} bytes \\(the server announced ${announced}\\)\\.$`);
// What a network's login page or a server's page for any address sends.
const webPage = Buffer.from('<!DOCTYPE html>\n<html><head><title>Sign in</title></head>'
  + '<body><form method="post"><input name="user"><button>Sign in</button></form></body></html>\n');
const htmlType = 'text/html; charset=utf-8';
// What the page says of that page where it expected what.
const sentWebPage = (what) => new RegExp('^: 200 OK, but the server sent a web page '
  + `\\(${htmlType}, ${webPage.length} bytes\\) where ${what} was expected\\.$`);
const answers = 'abcdabcdabcdabcdabcda'.split('');

// Problems but the browser's own report of a file the server did not give.
const realProblems = (problems) => problems.filter((p) => !/Failed to load resource/.test(p));

let server;
let browser;
before(async () => {
  server = await startServer(siteDir, {
    answers: {
      // A script of the site's own origin that tries what the policy forbids.
      '/probe.js': { status: 200, body: 'window.probe = ["eval", "Function"].map((what) => {'
        + ' try { (what === "eval" ? eval("1") : new Function("return 1")()); return "ran"; }'
        + ' catch (error) { return error.name; } });' },
      '/frame.html': { status: 200, body: '<!DOCTYPE html><title>A lesson</title><link rel="icon" href="icon-48.png">'
      + '<iframe src="index.html" allow="fullscreen" width="700" height="560"></iframe>' } },
  });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

describe('a missing or damaged picture takes the loader\'s own way out', () => {
  const cases = [
    { name: 'missing (404)', answer: { status: 404, body: 'not here' }, said: /: 404 Not Found\.$/, bytes: null },
    { name: 'a server error (500)', answer: { status: 500, body: 'broken' }, said: /: 500 Internal Server Error\.$/,
      bytes: null },
    { name: 'empty', answer: { status: 200, body: Buffer.alloc(0) }, said: /: 200 OK, 0 bytes\.$/,
      bytes: Buffer.alloc(0) },
    { name: 'cut short', answer: { status: 200, body: picture.subarray(0, 100) }, said: /: 200 OK, 100 bytes\.$/,
      bytes: picture.subarray(0, 100) },
    { name: 'broken off after its headers', answer: { status: 200, body: picture, brokenAfter: 1000 },
      said: /: 200 OK, but the file could not be read whole \([^()]+\)\.$/, bytes: null },
    // The page's line says what came before the loader's line says what it made of it.
    { name: 'a web page in its place', answer: { status: 200, body: webPage, type: htmlType },
      said: sentWebPage('the map picture'), bytes: webPage, pageFirst: true },
    { name: 'stalled after its first bytes, with no worker to fall back on',
      answer: { status: 200, body: picture, stallAfter: 1000 },
      said: new RegExp('^: 200 OK' + stoppedComing(1000, `${picture.length} bytes`).source), bytes: null },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const own = await startServer(siteDir, { answers: { '/zelpic.bgi': c.answer } });
      const expected = await replay('xx', { picture: c.bytes });
      try {
        assert.equal(expected.status, 2);
        assert.equal(expected.lines.length, 1, expected.stderr);
        // Tall enough that the canvas, with the end's three lines below it,
        // is shown at a whole factor.
        const context = await browser.newContext({ viewport: { width: 800, height: 660 } });
        const { page, problems } = await openPage(context, own.url);
        await pressAtWaits(page, 'xx');
        assert.equal(await waitForEnd(page), 2);
        const lines = (await page.textContent('#message')).split('\n');
        assert.equal(lines[0], 'The game has ended.');
        const [loaderLine, fetchedLine] = c.pageFirst ? [lines[2], lines[1]] : [lines[1], lines[2]];
        // The loader's own line, as the native game writes it; a missing
        // file's names no folder on the page (the program's is in memory,
        // the next line names the address) and ends with each backend's own
        // hint.
        const bare = (line) => (c.bytes === null ? line.replace(/ \([^()]*\)$/, '') : line);
        assert.equal(bare(loaderLine), bare(expected.lines[0]).replace(` in ${expected.folder}:`, ':'));
        assert.doesNotMatch(loaderLine, / in \/:/);
        const fetchedAt = `Fetched ${own.url}zelpic.bgi`;
        assert.equal(fetchedLine.startsWith(fetchedAt + ': '), true, fetchedLine);
        assert.match(fetchedLine.slice(fetchedAt.length), c.said);
        assert.equal(lines.length, 3);
        // The lines took room from the canvas: it is laid out anew.
        await page.waitForFunction(() => document.getElementById('screen').width === 640);
        const end = firstDifference(await canvasPixels(page), readIndexedPng(expected.shots.at(-1)));
        assert.equal(end, null, `the canvas at the end differs at ${end}`);
        assert.equal(await page.isVisible('#again'), true);
        assert.deepEqual(realProblems(problems), []);
        await context.close();
      } finally {
        expected.cleanup();
        await own.close();
      }
    });
  }
});

describe('a file that stalls on its way is named on the page as itself', () => {
  const stalled = (body) => ({ status: 200, body, stallAfter: 1000 });
  // Without its program nothing is drawn. The title and the instructions
  // need no picture: they are drawn, and answered, with the picture still on
  // its way, and the page names it once the map waits for it.
  const cases = [
    { name: 'the picture', answers: { '/zelpic.bgi': stalled(picture) }, keys: 'xx',
      said: (url) => `Fetching the map picture ${url}zelpic.bgi …` },
    { name: 'the program', answers: { '/zelmor.wasm': stalled(program) }, keys: '',
      said: (url) => `Fetching the program ${url}zelmor.wasm …` },
    // The picture is asked for only once the program has come.
    { name: 'both', answers: { '/zelpic.bgi': stalled(picture), '/zelmor.wasm': stalled(program) }, keys: '',
      said: (url) => `Fetching the program ${url}zelmor.wasm …` },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const own = await startServer(siteDir, { answers: c.answers });
      try {
        const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
        const { page, problems } = await openPage(context, own.url);
        await pressAtWaits(page, c.keys);
        await page.waitForFunction(() => document.querySelector('#message').textContent.startsWith('Fetching'));
        assert.equal(await page.textContent('#message'), c.said(own.url));
        const { frames, waits, status } = await page.evaluate(() => {
          const { frames, waits, status } = window.zelmorPage;
          return { frames, waits, status };
        });
        assert.deepEqual(waits, [...c.keys].map(() => 'key'));
        assert.equal(frames > 0, c.keys !== '', `${frames} frames drawn`);
        assert.equal(status, null);
        assert.equal(own.log.includes('/zelpic.bgi'), c.keys !== '', `asked: ${own.log}`);
        assert.deepEqual(realProblems(problems), []);
        await context.close();
      } finally {
        await own.close();
      }
    });
  }
});

describe('a program that cannot be had is named with its address and the server\'s answer', () => {
  const twoVersions = new RegExp('^: 200 OK, \\d+ bytes, but the page and the program are of two versions: '
    + 'the site is being updated\\. Reload once the upload is done\\.$');
  // Sent gzipped, with a length that counts 100 bytes more than are sent:
  // the connection stays open, waiting for them.
  const gzipped = gzipSync(program);
  const lengthTooLong = (request, response) => {
    response.writeHead(200, { 'Content-Type': 'application/wasm', 'Content-Encoding': 'gzip',
                              'Content-Length': gzipped.length + 100 });
    response.write(gzipped);
  };
  const cases = [
    { name: 'missing (404)', answer: { status: 404, body: 'not here' }, said: /^: 404 Not Found\.$/ },
    { name: 'a web page in its place', answer: { status: 200, body: webPage, type: htmlType },
      said: sentWebPage('the program') },
    { name: 'cut short on the server', answer: { status: 200, body: program.subarray(0, 1000) },
      said: /^: 200 OK, 1000 bytes, but not the whole program: cut short or damaged \(.+\)\.$/ },
    { name: 'broken off after its headers', answer: { status: 200, body: program, brokenAfter: 1000 },
      said: /^: 200 OK, but the file could not be read whole \(.+\)\.$/ },
    { name: 'no answer at all, and no worker', answer: () => {},
      said: new RegExp(`^: no answer for ${idleLimit / 1000} seconds\\.$`) },
    { name: 'stalled: gzipped with a Content-Length 100 bytes too long, and no worker', answer: lengthTooLong,
      said: new RegExp('^: 200 OK' + stoppedComing(program.length, `${gzipped.length + 100} bytes, gzip`).source) },
    { name: 'half uploaded: another build\'s program beside this script',
      answer: { status: 200, body: readFileSync(join(otherBuild, 'zelmor.wasm')) }, said: twoVersions },
    { name: 'half uploaded: another build\'s script beside this program', path: '/zelmor.js',
      answer: { status: 200, body: readFileSync(join(otherBuild, 'zelmor.js')) }, said: twoVersions },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const own = await startServer(siteDir, { answers: { [c.path || '/zelmor.wasm']: c.answer } });
      try {
        const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
        const { page, problems } = await openPage(context, own.url);
        await page.waitForFunction(() => document.querySelector('#message').textContent.startsWith('The game'));
        const [first, fetched, ...more] = (await page.textContent('#message')).split('\n');
        assert.equal(first, 'The game could not be loaded.');
        const fetchedAt = `Fetched ${own.url}zelmor.wasm`;
        assert.equal(fetched.startsWith(fetchedAt), true, fetched);
        assert.match(fetched.slice(fetchedAt.length), c.said);
        assert.doesNotMatch(fetched, /ASSERTIONS|Aborted|\.\.$/);
        assert.deepEqual(more, []);
        // Play again would start the same program again: the page offers a reload instead.
        assert.equal(await page.isVisible('#again'), false);
        assert.equal(await page.isVisible('#reload'), true);
        assert.equal(await page.evaluate(() => window.zelmorPage.frames), 0);
        assert.deepEqual(realProblems(problems), []);
        await context.close();
      } finally {
        await own.close();
      }
    });
  }
});

describe('before its script runs, the page says that the game is loading', () => {
  const noScript = /^Zelmor Map needs JavaScript and WebAssembly\.$/;
  const cases = [
    { name: 'a zelmor.js that never comes (404): the words, and after a while what to check',
      answers: { '/zelmor.js': { status: 404, body: 'not here' } }, options: {},
      first: /^Zelmor Map is loading …$/, later:
        /^Zelmor Map is loading …\s+If it does not start, check that the server gives zelmor\.js and zelmor\.wasm/ },
    { name: 'scripts off: the noscript line alone', answers: {}, options: { javaScriptEnabled: false },
      first: noScript, later: noScript },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const own = await startServer(siteDir, { answers: c.answers });
      try {
        const context = await browser.newContext({ viewport: { width: 800, height: 600 }, ...c.options });
        const page = await context.newPage();
        await page.goto(own.url);
        const words = page.locator('#loading');
        assert.equal(await words.isVisible(), true);
        assert.match((await words.innerText()).trim(), c.first);
        // What to check is shown a few seconds on, below the loading words.
        await page.waitForTimeout(4500);
        assert.match((await words.innerText()).trim(), c.later);
        await context.close();
      } finally {
        await own.close();
      }
    });
  }

  test('with zelmor.js, the script takes the words away and the canvas stays where it was', async () => {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push('uncaught: ' + error.message));
    // The script held back until the page has been seen without it.
    let release;
    const held = new Promise((ok) => { release = ok; });
    await page.route('**/zelmor.js', async (route) => { await held; await route.continue(); });
    await page.goto(server.url, { waitUntil: 'commit' });
    await page.waitForSelector('#loading p', { state: 'visible', timeout: 5000 });
    const box = () => page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    const before = await box();
    release();
    await waitForWaits(page, 1);
    assert.equal(await page.isVisible('#loading'), false);
    assert.equal(await page.isVisible('#fullscreen'), true);
    assert.deepEqual(await box(), before);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

test('graphics that cannot start end the game with status 255 and the game\'s line', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push('uncaught: ' + error.message));
  await page.addInitScript(() => { HTMLCanvasElement.prototype.getContext = () => null; });
  await page.goto(server.url);
  await page.waitForFunction(() => window.zelmorPage && window.zelmorPage.status !== null);
  assert.equal(await page.evaluate(() => window.zelmorPage.status), 255);
  assert.equal(await page.textContent('#message'),
               'The game has ended.\nzelmor: cannot start graphics: the page has no canvas to draw on');
  assert.equal(await page.isVisible('#again'), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the end leaves the screen and a Play again button that starts a fresh program', async () => {
  const title = await replay('\\e');
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await openPage(context, server.url, { keepFrames: true });
    const pictureFetches = () => page.evaluate(() => performance.getEntriesByType('resource')
      .filter((entry) => entry.name.endsWith('/zelpic.bgi')).length);
    await waitForWaits(page, 1);
    assert.equal(await page.isVisible('#again'), false);
    await page.keyboard.press('Escape');
    assert.equal(await waitForEnd(page), 1);
    assert.equal(await page.textContent('#message'), 'The game has ended.');
    assert.equal(firstDifference(await canvasPixels(page), readIndexedPng(title.shots.at(-1))), null);
    // Keys after the end go nowhere and change nothing.
    await page.keyboard.press('x');
    assert.equal(await page.evaluate(() => window.zelmorPage.waits.length), 1);
    // Enter on the focused button plays again, as a click does.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    await page.keyboard.press('Enter');
    await waitForWaits(page, 1);
    assert.deepEqual(await page.evaluate(() => [window.zelmorPage.runs, window.zelmorPage.status]), [2, null]);
    assert.equal(await page.isVisible('#again'), false);
    assert.equal(await page.textContent('#message'), '');
    assert.equal(firstDifference(await canvasAtWait(page, 1), readIndexedPng(title.shots[0])), null);
    // The fresh program plays a whole game with its globals from zero,
    // with the picture of this visit, fetched once (a new map is taken at
    // the next visit).
    assert.equal(await pictureFetches(), 1);
    await page.keyboard.press('Escape');
    assert.equal(await waitForEnd(page), 1);
    await page.click('#again');
    await waitForWaits(page, 1);
    await page.keyboard.press('x');
    await waitForWaits(page, 2);
    assert.deepEqual(realProblems(problems), []);
    await context.close();
  } finally {
    title.cleanup();
  }
});

describe('after a picture fault, Play again fetches the picture anew and plays the mended one', () => {
  const cases = [
    { name: 'missing (404)', answer: { status: 404, body: 'not here' } },
    { name: 'cut short', answer: { status: 200, body: picture.subarray(0, 100) } },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const own = await startServer(siteDir, { answers: { '/zelpic.bgi': c.answer } });
      const expected = await replay('xx');
      try {
        const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
        const { page, problems } = await openPage(context, own.url, { keepFrames: true });
        await pressAtWaits(page, 'xx');
        assert.equal(await waitForEnd(page), 2);
        assert.equal(await page.isVisible('#again'), true);
        delete own.answers['/zelpic.bgi'];
        const asked = own.log.length;
        await page.click('#again');
        await pressAtWaits(page, 'xx');
        await waitForWaits(page, 3);
        for (let i = 1; i <= 3; ++i) {
          const difference = firstDifference(await canvasAtWait(page, i), readIndexedPng(expected.shots[i - 1]));
          assert.equal(difference, null, `the canvas at wait ${i} differs at ${difference}`);
        }
        assert.match(await page.evaluate(() => window.zelmorPage.picture),
                     new RegExp(`: 200 OK, ${picture.length} bytes\\.$`));
        // The picture, once, and not the program: that is this visit's.
        assert.deepEqual(own.log.slice(asked), ['/zelpic.bgi']);
        assert.deepEqual(realProblems(problems), []);
        await context.close();
      } finally {
        expected.cleanup();
        await own.close();
      }
    });
  }
});

test('Play again lets every ended game\'s program go: after a garbage collection only the running one is left', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const { page, problems } = await openPage(context, server.url);
  const session = await context.newCDPSession(page);
  await waitForWaits(page, 1);
  // Games that end at the title, at the first question, after an answer
  // (ESC typed during its feedback), and at the title again.
  const games = [['Escape'], ['x', 'x', 'Escape', 'Escape'], ['x', 'x', 'a', 'Escape', 'Escape'], ['Escape']];
  for (const keys of games) {
    for (const [i, key] of keys.entries()) {
      if (i < 3 && key !== 'Escape') await waitForWaits(page, i + 1);
      await page.keyboard.press(key);
    }
    await waitForEnd(page);
    await page.click('#again');
    await waitForWaits(page, 1);
  }
  for (let i = 0; i < 3; ++i) await session.send('HeapProfiler.collectGarbage');
  const held = await page.evaluate(() => window.zelmorPage.programs.map((program) => program.deref() !== undefined));
  assert.deepEqual(held, [false, false, false, false, true]);
  assert.deepEqual(realProblems(problems), []);
  await context.close();
});

describe('the canvas fits the viewport by the sizing rule, in device pixels', () => {
  const sizes = [
    { name: 'a small window', width: 800, height: 600, ratio: 1 },
    { name: 'room for a factor of 2', width: 1400, height: 1100, ratio: 1 },
    { name: 'a 1366 x 768 laptop', width: 1366, height: 768, ratio: 1 },
    { name: 'a high-density screen', width: 1280, height: 800, ratio: 2 },
    { name: 'a phone, upright', width: 390, height: 844, ratio: 3, mobile: true },
    { name: 'a phone, on its side', width: 844, height: 390, ratio: 3, mobile: true },
    { name: 'smaller than the screen', width: 500, height: 400, ratio: 1 },
  ];
  for (const size of sizes) {
    test(`${size.name}: ${size.width} x ${size.height} at ${size.ratio}`, async () => {
      const context = await browser.newContext({
        viewport: { width: size.width, height: size.height }, deviceScaleFactor: size.ratio,
        isMobile: !!size.mobile, hasTouch: !!size.mobile,
      });
      const { page, problems } = await openPage(context, server.url);
      await waitForWaits(page, 1);
      const got = await page.evaluate(() => {
        const box = (id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
        };
        const canvas = document.getElementById('screen');
        const stage = document.getElementById('stage');
        return {
          canvas: box('screen'), bar: box('bar'), backing: [canvas.width, canvas.height],
          stage: [stage.clientWidth, stage.clientHeight], whole: canvas.classList.contains('whole'),
          scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
          view: [innerWidth, innerHeight], touch: !document.getElementById('touch').hidden,
        };
      });
      // Nothing scrolls, and canvas and buttons lie inside the viewport.
      assert.ok(got.scroll[0] <= got.view[0] && got.scroll[1] <= got.view[1], JSON.stringify(got));
      for (const r of [got.canvas, got.bar]) {
        assert.ok(r.left >= 0 && r.top >= 0 && r.right <= got.view[0] + 0.01 && r.bottom <= got.view[1] + 0.01,
                  JSON.stringify(got));
      }
      const width = Math.floor(got.stage[0] * size.ratio);
      const height = Math.floor(got.stage[1] * size.ratio);
      const factor = Math.floor(Math.min(width / 640, height / 480));
      const shown = [got.canvas.width * size.ratio, got.canvas.height * size.ratio];
      if (factor >= 1 && 480 * factor >= 0.85 * height) {
        assert.equal(got.whole, true);
        assert.deepEqual(got.backing, [640, 480]);
        assert.ok(Math.abs(shown[0] - 640 * factor) < 1 && Math.abs(shown[1] - 480 * factor) < 1, `${shown}`);
      } else {
        assert.equal(got.whole, false);
        // The largest 4:3 rectangle that fits, the width rounded down.
        const expected = 3 * width >= 4 * height ? [Math.floor(4 * height / 3), height]
          : [width, Math.floor(3 * width / 4)];
        assert.deepEqual(got.backing, expected, `the canvas in ${width} x ${height}`);
        const [w, h] = got.backing;
        assert.ok(Math.abs(shown[0] - w) < 1 && Math.abs(shown[1] - h) < 1, `${shown} shows ${got.backing}`);
      }
      // The screen was drawn at that size: the title's white letters are there.
      const pixels = await canvasPixels(page);
      assert.ok(pixels.rgb.some((v) => v === 255), 'the canvas shows the title');
      assert.equal(got.touch, !!size.mobile, 'touch buttons only on a touch screen');
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  test('a canvas centred part-way into a device pixel is shown as drawn, not resampled', async () => {
    // 1366 x 600 at 1.25: the canvas of 902 x 677 pixels is centred at
    // x = 322.2, a fraction into a device pixel.
    const ratio = 1.25;
    const context = await browser.newContext({ viewport: { width: 1366, height: 600 }, deviceScaleFactor: ratio });
    const { page } = await openPage(context, server.url);
    await waitForWaits(page, 1);
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { left: r.left, top: r.top };
    });
    const canvas = await canvasPixels(page);
    assert.notEqual((box.left * ratio) % 1, 0, 'the case needs a canvas between device pixels');
    const shot = await page.screenshot({ scale: 'device' });
    const width = Math.round(1366 * ratio);
    const screen = execFileSync('convert', ['png:-', '-depth', '8', 'rgb:-'], { input: shot, maxBuffer: 1 << 26 });
    const left = Math.round(box.left * ratio);
    const top = Math.round(box.top * ratio);
    let differing = 0;
    for (let y = 0; y < canvas.height; ++y) {
      const from = ((top + y) * width + left) * 3;
      const row = screen.subarray(from, from + canvas.width * 3);
      if (!row.equals(canvas.rgb.subarray(y * canvas.width * 3, (y + 1) * canvas.width * 3))) differing += 1;
    }
    assert.equal(differing, 0, `${differing} of ${canvas.height} rows on the screen differ from the canvas`);
    await context.close();
  });

  test('a resize draws the screen again at the new size', async () => {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page } = await openPage(context, server.url);
    await waitForWaits(page, 1);
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.waitForFunction(() => document.getElementById('screen').width !== 640);
    const pixels = await canvasPixels(page);
    assert.notEqual(pixels.width, 640);
    assert.ok(pixels.rgb.some((v) => v === 255), 'the canvas shows the title at its new size');
    await page.setViewportSize({ width: 800, height: 600 });
    await page.waitForFunction(() => document.getElementById('screen').width === 640);
    const title = await replay('\\e');
    try {
      assert.equal(firstDifference(await canvasPixels(page), readIndexedPng(title.shots[0])), null);
    } finally {
      title.cleanup();
    }
    assert.equal(await page.evaluate(() => window.zelmorPage.waits.length), 1, 'no wait passed meanwhile');
    await context.close();
  });
});

describe('the touch buttons on a phone', () => {
  const labels = { Continue: 'Continue (any key)', Exit: 'Exit (Esc)' };
  const cases = [
    { name: 'a whole game with the buttons, N at the end', taps: ['Continue', 'Continue', ...answers, 'Continue', 'N'],
      keys: '  ' + answers.join('') + ' n', status: 0 },
    { name: 'Y plays again, Exit at a question and at the score', taps: ['Continue', 'Continue', ...answers,
      'Continue', 'Y', 'Continue', 'Continue', 'Exit', 'Exit'], keys: '  ' + answers.join('') + ' y  \\e\\e',
      status: 1 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const expected = await replay(c.keys);
      try {
        assert.equal(expected.status, c.status);
        const context = await browser.newContext({
          viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
        });
        const { page, problems } = await openPage(context, server.url, { clock: true });
        const buttons = await page.$$eval('#touch button', (all) => all.map((b) => {
          const r = b.getBoundingClientRect();
          return { text: b.textContent, width: r.width, height: r.height, bottom: r.bottom };
        }));
        assert.deepEqual(buttons.map((b) => b.text), ['a', 'b', 'c', 'd', 'Continue (any key)', 'Exit (Esc)', 'Y', 'N']);
        for (const b of buttons) {
          assert.ok(b.width >= 44 && b.height >= 44, `${b.text} is large enough for a finger`);
          assert.ok(b.bottom <= 844, `${b.text} is inside the viewport`);
        }
        let tap = 0;
        for (let i = 0; i < expected.waits.length; ++i) {
          await waitForWaits(page, i + 1);
          if (expected.waits[i] === 'key') {
            await page.tap(`#touch button:text-is("${labels[c.taps[tap++]] || c.taps[tap - 1]}")`);
          } else {
            await page.clock.runFor(Number(expected.waits[i].split(' ')[1]));
          }
        }
        assert.equal(await waitForEnd(page), c.status);
        assert.deepEqual(await page.evaluate(() => window.zelmorPage.waits), expected.waits);
        assert.equal(tap, c.taps.length);
        assert.deepEqual(problems, []);
        await context.close();
      } finally {
        expected.cleanup();
      }
    });
  }
});

test('Alt+Enter toggles full screen and never reaches the game', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const { page, problems } = await openPage(context, server.url);
  await waitForWaits(page, 1);
  assert.equal(await page.isVisible('#fullscreen'), true);
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  const label = (text) => page.waitForFunction((t) => document.getElementById('fullscreen').textContent === t, text);
  await label('Leave full screen');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null);
  await label('Full screen');
  assert.equal(await page.evaluate(() => window.zelmorPage.waits.length), 1, 'the game saw no key');
  await page.keyboard.press('x');
  await waitForWaits(page, 2);
  assert.deepEqual(problems, []);
  await context.close();
});

test('in an iframe, a click gives the game the keyboard', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 700 } });
  const { page, problems } = await openPage(context, server.url + 'frame.html');
  const frame = page.frames().find((f) => f.url().endsWith('/index.html'));
  await frame.waitForFunction(() => window.zelmorPage && window.zelmorPage.waits.length >= 1);
  await page.click('iframe');
  await page.keyboard.press('x');
  await frame.waitForFunction(() => window.zelmorPage.waits.length >= 2);
  await page.keyboard.press('Escape');
  await frame.waitForFunction(() => window.zelmorPage.status === 1);
  assert.deepEqual(problems, []);
  await context.close();
});

describe('in a sandboxed iframe', () => {
  const cases = [
    { name: 'without allow-same-origin: the page says it cannot fetch its files there', sandbox: 'allow-scripts',
      said: (url) => 'The game could not be loaded: in a frame sandboxed without allow-same-origin, the page cannot'
        + ' fetch its own files. The page that shows it should give its iframe sandbox="allow-scripts'
        + ` allow-same-origin", or no sandbox.\nFetched ${url}zelmor.wasm: refused to a sandboxed frame (Failed to fetch).` },
    { name: 'with allow-same-origin: the game plays', sandbox: 'allow-scripts allow-same-origin', plays: true },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const own = await startServer(siteDir, { answers: { '/lesson.html': { status: 200, body: '<!DOCTYPE html>'
        + `<title>A lesson</title><iframe src="index.html" sandbox="${c.sandbox}" width="700" height="560"></iframe>` } } });
      try {
        const context = await browser.newContext({ viewport: { width: 800, height: 700 } });
        const { page, problems } = await openPage(context, own.url + 'lesson.html');
        const frame = page.frames().find((f) => f.url().endsWith('/index.html'));
        if (c.plays) {
          await frame.waitForFunction(() => window.zelmorPage && window.zelmorPage.waits.length >= 1);
          await page.click('iframe');
          await page.keyboard.press('x');
          await frame.waitForFunction(() => window.zelmorPage.waits.length >= 2);
        } else {
          await frame.waitForFunction(() => document.getElementById('message').textContent.startsWith('The game'));
          assert.equal(await frame.textContent('#message'), c.said(own.url));
          assert.equal(await frame.isVisible('#message'), true);
          // A reload of the frame would be sandboxed the same.
          assert.equal(await frame.isVisible('#reload'), false);
          assert.equal(await frame.evaluate(() => window.zelmorPage.frames), 0);
        }
        // The browser's own report of the files the page's preloads asked for.
        const blocked = /^console: Access to link element resource at '[^']*' from origin 'null' has been blocked by CORS/;
        assert.deepEqual(realProblems(problems).filter((p) => c.plays || !blocked.test(p)), []);
        await context.close();
      } finally {
        await own.close();
      }
    });
  }
});

test('the page\'s policy allows only its own files, no inline script and no eval', async () => {
  const context = await browser.newContext();
  const { page, problems } = await openPage(context, server.url);
  await waitForWaits(page, 1);
  const got = await page.evaluate(() => {
    return {
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
      inlineScripts: [...document.scripts].filter((script) => !script.src).length,
    };
  });
  await page.evaluate(() => new Promise((ok, fail) => {
    const script = document.createElement('script');
    script.src = 'probe.js';
    script.onload = ok;
    script.onerror = fail;
    document.body.append(script);
  }));
  assert.match(got.policy, /script-src 'self' 'wasm-unsafe-eval';/);
  assert.match(got.policy, /default-src 'self';/);
  assert.doesNotMatch(got.policy, /'unsafe-inline'|'unsafe-eval'|\*|https?:/);
  assert.equal(got.inlineScripts, 0);
  assert.deepEqual(await page.evaluate(() => window.probe), ['EvalError', 'EvalError']);
  assert.deepEqual(await page.evaluate(() => window.zelmorPolicyViolations.filter((v) => !v.startsWith('script-src'))),
                   []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('opened as a file, the page shows that it needs a web server, and offers no button', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(pathToFileURL(join(siteDir, 'index.html')).href);
  await page.waitForFunction(() => document.getElementById('message').textContent !== '');
  assert.equal(await page.locator('#message').innerText(),
               'Zelmor Map must be served by a web server: opened as a file, the browser does not run it.');
  assert.equal(await page.isVisible('#message'), true);
  // Seen, and not only there: a pixel of the page's words is drawn where
  // the line stands, on the black of the page.
  const box = await page.locator('#message').boundingBox();
  const shot = await page.screenshot({ clip: box });
  const pixels = execFileSync('convert', ['png:-', '-depth', '8', 'rgb:-'], { input: shot });
  assert.ok(pixels.some((v) => v > 64), 'the line is drawn on the screen');
  for (const button of ['#fullscreen', '#again', '#reload', '#print']) {
    assert.equal(await page.isVisible(button), false, `${button} is not offered`);
  }
  assert.deepEqual(await page.evaluate(() => window.zelmorPage.waits), []);
  await context.close();
});

test('the next question comes no sooner than 2 s after the feedback, in real time', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const { page, problems } = await openPage(context, server.url);
  await pressAtWaits(page, 'xxa');
  await waitForWaits(page, 5);
  const { waits, times } = await page.evaluate(() => ({
    waits: window.zelmorPage.waits, times: window.zelmorPage.waitTimes,
  }));
  assert.deepEqual(waits.slice(0, 5), ['key', 'key', 'key', 'pause 2000', 'key']);
  assert.ok(times[4] - times[3] >= 1999, `the next question came ${times[4] - times[3]} ms after the feedback`);
  assert.deepEqual(problems, []);
  await context.close();
});
