// The site as an installable web app that plays offline: the service
// worker's cache, a new version replacing it whole, a new map picture, the
// scope of a site below the server's root, the manifest, and the page
// where service workers are not to be had, whose Play again keeps to the
// program of its visit.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  buildDir, cachedFile, canvasAtWait, firstDifference, keptCopySaid, launchBrowser, launchProfile, openPage,
  playToFirstQuestion, pressAtWaits, readIndexedPng, replay, rewriteWorker, siteDir, startServer, visit,
  visitToFirstQuestion, waitForCachedPicture, waitForEnd, waitForWaits,
} from './support.mjs';


// What the page says of the picture, once its fetch has settled: the game
// starts before it, on the title and the instructions.
async function pictureSaid(page) {
  await page.waitForFunction(() => window.zelmorPage && window.zelmorPage.picture !== '');
  return page.evaluate(() => window.zelmorPage.picture);
}
let browser;
let folder;
before(async () => {
  browser = await launchBrowser();
  folder = mkdtempSync(join(tmpdir(), 'zelmor-web-offline-'));
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

// A copy of the site; changed, it stands for another build of it.
function siteCopy(name, change = () => {}) {
  const copy = join(folder, name);
  cpSync(siteDir, copy, { recursive: true });
  change(copy);
  return copy;
}

// The names of this origin's caches and the paths each holds, asked from a
// page outside the site's folder, which no service worker of it controls.
async function cachesSeenFrom(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  const seen = await page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      out[name] = (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
    }
    return out;
  });
  await page.close();
  return seen;
}

test('visited once to its first question, the game plays with the network gone, and says where its picture came from', async () => {
  const expected = await replay('xx');
  const server = await startServer(siteDir);
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await visitToFirstQuestion(context, server.url);
    await context.setOffline(true);
    await server.close();  // and the server too: nothing can come from it now
    await page.reload();
    assert.equal(await page.evaluate(() => window.zelmorPage.runs), 1);
    await playToFirstQuestion(page, expected);
    assert.match(await page.evaluate(() => window.zelmorPage.picture),
                 keptCopySaid('no answer \\([^()]+\\)', readFileSync(join(siteDir, 'zelpic.bgi')).length));
    assert.deepEqual(problems, []);
    assert.deepEqual(await page.evaluate(() => window.zelmorPolicyViolations), []);
    await context.close();
  } finally {
    expected.cleanup();
    await server.close();
  }
});

test('a first visit fetches each file once, the page\'s icon at most twice: the worker takes what the page fetched from the browser\'s cache', async () => {
  const server = await startServer(siteDir);
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await visit(context, server.url);
    await pressAtWaits(page, 'xx');
    await waitForWaits(page, 3);
    await waitForCachedPicture(page, statSync(join(siteDir, 'zelpic.bgi')).size);
    // Every file the worker keeps is in its cache now, and the picture the
    // game has read.
    const kept = readdirSync(siteDir).filter((name) => !name.startsWith('screenshot-') && name !== 'service-worker.js');
    for (const name of kept) assert.ok(await cachedFile(page, name), `${name} is kept`);
    // The folder and index.html are one file; the install dialog's
    // screenshots are no part of a visit.
    const name = (path) => path.slice(1) || 'index.html';
    const times = {};
    for (const { path } of server.sent) times[name(path)] = (times[name(path)] || 0) + 1;
    for (const file of ['index.html', 'zelmor.js', 'zelmor.wasm', 'zelpic.bgi', 'manifest.webmanifest',
                        'service-worker.js']) {
      assert.equal(times[file], 1, `${file} fetched once: ${JSON.stringify(server.sent)}`);
    }
    // The icons the worker fetches for the app, once each; the page's own
    // icon at most twice: Chromium at times asks for a page's icon itself as
    // well as by the page's link.
    for (const file of kept.filter((icon) => icon.startsWith('icon-'))) {
      assert.ok((times[file] || 0) <= (file === 'icon-48.png' ? 2 : 1),
                `${file} fetched ${times[file]} times: ${JSON.stringify(server.sent)}`);
    }
    const site = readdirSync(siteDir).filter((file) => !file.startsWith('screenshot-'))
      .reduce((sum, file) => sum + statSync(join(siteDir, file)).size, 0);
    const fetched = server.sent.reduce((sum, { bytes }) => sum + bytes, 0);
    assert.ok(fetched <= 1.1 * site, `the first visit fetched ${fetched} bytes of a site of ${site}`);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    await server.close();
  }
});

test('below the server\'s root, a new version replaces the cache whole; the worker keeps to its folder', async () => {
  const first = siteCopy('first');
  const second = siteCopy('second', (copy) => {
    const page = join(copy, 'index.html');
    writeFileSync(page, readFileSync(page, 'utf8').replace('</body>', '<!-- the second build -->\n</body>'));
    rewriteWorker(copy, 'second');
  });
  const server = await startServer(first, {
    prefix: '/school/maps/zelmor/',
    answers: { '/school/caches.html': { status: 200, body: '<!DOCTYPE html><title>caches</title>' } },
  });
  const outside = server.url.replace('/maps/zelmor/', '/caches.html');
  const files = ['', 'icon-192.png', 'icon-48.png', 'icon-480.png', 'icon-512.png', 'icon-maskable-512.png',
                 'index.html', 'manifest.webmanifest', 'zelmor.js', 'zelmor.wasm', 'zelpic.bgi']
    .map((f) => '/school/maps/zelmor/' + f).sort();
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await visitToFirstQuestion(context, server.url);
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
    assert.equal(scope, server.url);
    // A file outside the folder goes to the server; the site's own come from the worker.
    for (const [url, fromWorker] of [[outside, false], [server.url + 'icon-48.png', true]]) {
      const [response] = await Promise.all([
        page.waitForResponse(url), page.evaluate(async (address) => (await fetch(address)).status, url)]);
      assert.equal(response.status(), 200, url);
      assert.equal(response.fromServiceWorker(), fromWorker, url);
    }
    let caches = await cachesSeenFrom(context, outside);
    const firstName = Object.keys(caches).find((name) => name.endsWith(' ' + scope));
    assert.ok(firstName && !firstName.includes(' second '), JSON.stringify(caches));
    assert.deepEqual(Object.keys(caches), [firstName]);
    assert.deepEqual(caches[firstName], files);
    await page.close();

    // The second build on the server: the next visit finds the new worker,
    // which fills its own cache; when no page of the first is open, it
    // takes over and the first cache is gone.
    server.setRoot(second);
    const next = await openPage(context, server.url);
    await waitForWaits(next.page, 1);
    await next.page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      await registration.update();
      for (;;) {
        const worker = registration.installing || registration.waiting;
        if (registration.waiting) return;
        if (!worker) { await new Promise((ok) => setTimeout(ok, 50)); continue; }
        await new Promise((ok) => worker.addEventListener('statechange', ok, { once: true }));
      }
    });
    await next.page.close();
    const secondName = `zelmor-map second ${scope}`;
    for (let i = 0; i < 100; ++i) {
      caches = await cachesSeenFrom(context, outside);
      if (!(firstName in caches)) break;
      await new Promise((ok) => setTimeout(ok, 50));
    }
    assert.deepEqual(Object.keys(caches), [secondName]);
    assert.deepEqual(caches[secondName], files);
    // Offline, every file comes from the second build.
    const last = await openPage(context, server.url);
    await waitForWaits(last.page, 1);
    await context.setOffline(true);
    await last.page.reload();
    await waitForWaits(last.page, 1);
    assert.match(await last.page.content(), /<!-- the second build -->/);
    assert.deepEqual([...problems, ...next.problems, ...last.problems], []);
    await context.close();
  } finally {
    await server.close();
  }
});

test('a new map picture is taken at the next visit with a network, and kept for offline once read', async () => {
  const expected = await replay('xx');
  const site = siteCopy('picture');
  const server = await startServer(site);
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await visit(context, server.url);
    const size = readFileSync(join(site, 'zelpic.bgi')).length;
    assert.match(await pictureSaid(page), new RegExp(`, ${size} bytes\\.$`));
    // A map author puts another picture beside the page (the game reads
    // no further than its blocks, so it plays as the first one does).
    const other = Buffer.concat([readFileSync(join(site, 'zelpic.bgi')), Buffer.from('and more')]);
    writeFileSync(join(site, 'zelpic.bgi'), other);
    await page.reload();
    await waitForWaits(page, 1);
    assert.match(await pictureSaid(page), new RegExp(`, ${other.length} bytes\\.$`));
    // It is kept once the game has read it: at the first question.
    await playToFirstQuestion(page, expected);
    await waitForCachedPicture(page, other.length);
    await context.setOffline(true);
    await page.reload();
    await waitForWaits(page, 1);
    assert.match(await pictureSaid(page), new RegExp(`, ${other.length} bytes\\.$`));
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    expected.cleanup();
    await server.close();
  }
});

test('a server that fails for a while plays the cached picture; a picture taken away is missing', async () => {
  const answers = {};
  const server = await startServer(siteDir, { answers });
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await visitToFirstQuestion(context, server.url);
    const size = readFileSync(join(siteDir, 'zelpic.bgi')).length;
    answers['/zelpic.bgi'] = { status: 503, body: 'busy' };
    await page.reload();
    await waitForWaits(page, 1);
    assert.match(await pictureSaid(page), keptCopySaid('503 Service Unavailable', size));
    answers['/zelpic.bgi'] = { status: 404, body: 'gone' };
    await page.reload();
    // The picture is loaded after the title and the instructions.
    await pressAtWaits(page, 'xx');
    assert.equal(await waitForEnd(page), 2);
    assert.match(await page.evaluate(() => window.zelmorPage.picture), /404/);
    assert.deepEqual(problems.filter((problem) => !/404/.test(problem)), []);
    await context.close();
  } finally {
    await server.close();
  }
});

test('the manifest parses, names icons that exist at their sizes, and makes the site installable', async () => {
  // Below the root, as a school puts one copy of the site beside another:
  // the app's identity is its own folder, not the host's root.
  const server = await startServer(siteDir, { prefix: '/class-4b/zelmor/' });
  try {
    const context = await launchProfile(join(folder, 'profile'));
    const { page, problems } = await visit(context, server.url);
    const session = await context.newCDPSession(page);
    const manifest = await session.send('Page.getAppManifest');
    assert.equal(manifest.url, server.url + 'manifest.webmanifest');
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.name, 'Zelmor Map');
    assert.ok(parsed.short_name);
    assert.ok(['fullscreen', 'standalone'].includes(parsed.display));
    assert.equal(parsed.background_color, '#000000');
    assert.equal(parsed.theme_color, '#000000');
    assert.match(parsed.orientation, /^landscape/);
    for (const icon of parsed.icons) {
      const bytes = readFileSync(join(siteDir, icon.src));
      const [width, height] = icon.sizes.split('x').map(Number);
      assert.equal(bytes.toString('latin1', 12, 16), 'IHDR', icon.src);
      assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [width, height], icon.src);
      assert.equal(icon.type, 'image/png');
    }
    assert.ok(parsed.icons.some((icon) => Number(icon.sizes.split('x')[0]) >= 192), 'an icon of 192 or more');
    assert.equal((await session.send('Page.getAppId')).appId, server.url);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    await server.close();
  }
});

test('without service workers the page plays as before, and a reload fetches it anew', async () => {
  const expected = await replay('xx');
  const server = await startServer(siteDir);
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 }, serviceWorkers: 'block' });
    const { page, problems } = await openPage(context, server.url, { keepFrames: true });
    await playToFirstQuestion(page, expected);
    const asked = server.log.length;
    await page.reload();
    await playToFirstQuestion(page, expected);
    assert.ok(server.log.slice(asked).includes('/zelmor.wasm'), 'the reload came from the server');
    assert.equal(await page.evaluate(() => navigator.serviceWorker?.controller ?? null), null);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    expected.cleanup();
    await server.close();
  }
});

test('without service workers, Play again plays this visit\'s program, with a new build on the server', async () => {
  const title = await replay('\\e');
  // Another build: the empty program, whose imports differ from the game's.
  const other = siteCopy('other-build', (copy) => {
    for (const name of ['zelmor.js', 'zelmor.wasm']) cpSync(join(buildDir, 'wasm', 'empty', name), join(copy, name));
  });
  const server = await startServer(siteDir);
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 }, serviceWorkers: 'block' });
    const { page, problems } = await openPage(context, server.url, { keepFrames: true });
    await waitForWaits(page, 1);
    await page.keyboard.press('Escape');
    assert.equal(await waitForEnd(page), 1);
    server.setRoot(other);
    const asked = server.log.length;
    await page.click('#again');
    await waitForWaits(page, 1);
    assert.deepEqual(await page.evaluate(() => [window.zelmorPage.runs, window.zelmorPage.status]), [2, null]);
    assert.equal(await page.textContent('#message'), '');
    assert.equal(firstDifference(await canvasAtWait(page, 1), readIndexedPng(title.shots[0])), null);
    await page.keyboard.press('x');
    await waitForWaits(page, 2);
    assert.deepEqual(server.log.slice(asked), [], 'Play again asked the server nothing');
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    title.cleanup();
    await server.close();
  }
});
