// The installed app against what real servers and disks do: a server that
// stops answering, a picture redirected to another origin, a picture cut
// short in the middle of a deploy (on the first visit too), a damaged or
// missing copy of the program or the page in the browser's cache, a
// storage that is full, and another tab that finds its version damaged
// while a game is in progress. Each test first visits the site, so that
// its service worker holds it, then changes what the server or the cache
// does.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  canvasAtWait, cachedFile, firstDifference, keptCopySaid, launchBrowser, openPage, playToFirstQuestion, pressAtWaits,
  putInCache, readIndexedPng, replay, restampProgram, rewriteWorker, siteDir, startServer, visit,
  visitToFirstQuestion, waitForCachedPicture, waitForEnd, waitForWaits,
} from './support.mjs';

const picture = readFileSync(join(siteDir, 'zelpic.bgi'));
const program = readFileSync(join(siteDir, 'zelmor.wasm'));
// How long the worker waits for the next byte of an answer before it
// takes the server for gone.
const workerSource = readFileSync(join(siteDir, 'service-worker.js'), 'utf8');
const idleLimit = Number(/const idleLimit = (\d+);/.exec(workerSource)?.[1]);
const said = (page) => page.evaluate(() => window.zelmorPage.picture);
const keptAfter = (why) => keptCopySaid(why, picture.length);

let browser;
let folder;
before(async () => {
  browser = await launchBrowser();
  folder = mkdtempSync(join(tmpdir(), 'zelmor-web-worker-'));
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

const newContext = () => browser.newContext({ viewport: { width: 800, height: 600 } });

// The network gone, and the server too: the worker's own fetches reach
// nothing either.
async function goOffline(context, server) {
  await context.setOffline(true);
  await server.close();
}

describe('a server that stops answering or fails: the cached picture plays; a picture taken away does not', () => {
  const stalled = `no answer for ${idleLimit / 1000} s`;
  // why: what the page says of the kept copy it was given, or null where
  // the server's answer goes to the game as it is.
  const cases = [
    { name: 'no answer at all, not even its headers', answer: () => {}, why: stalled },
    { name: 'its headers and a part of the file, then nothing', answer: (request, response) => {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': picture.length });
      response.write(picture.subarray(0, 1000));
    }, why: stalled },
    { name: 'an answer of 500', answer: { status: 500, body: 'broken' }, why: '500 Internal Server Error' },
    { name: 'an answer of 502', answer: { status: 502, body: 'no upstream' }, why: '502 Bad Gateway' },
    { name: 'an answer of 503', answer: { status: 503, body: 'busy' }, why: '503 Service Unavailable' },
    { name: 'an answer of 404 goes to the game, which says the picture is missing',
      answer: { status: 404, body: 'gone' }, why: null },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const expected = await replay('xx');
      const server = await startServer(siteDir);
      try {
        const context = await newContext();
        const { page, problems } = await visitToFirstQuestion(context, server.url);
        server.answers['/zelpic.bgi'] = c.answer;
        await page.reload();
        if (c.why === null) {
          // The picture is loaded after the title and the instructions.
          await pressAtWaits(page, 'xx');
          assert.equal(await waitForEnd(page), 2);
          assert.match(await said(page), /: 404 Not Found\.$/);
          assert.deepEqual(await cachedFile(page, 'zelpic.bgi'), picture);
          assert.deepEqual(problems.filter((problem) => !/404/.test(problem)), []);
          await context.close();
          return;
        }
        // The title and the instructions need no picture; the map comes
        // once the worker has given up on the server.
        await playToFirstQuestion(page, expected);
        assert.match(await said(page), keptAfter(c.why));
        assert.deepEqual(problems, []);
        await context.close();
      } finally {
        expected.cleanup();
        await server.close();
      }
    });
  }

  test('without a cached picture, the page keeps naming the stalled file', async () => {
    assert.ok(idleLimit > 0, 'the worker names its idle limit');
    const server = await startServer(siteDir);
    try {
      const context = await newContext();
      const { page, problems } = await visitToFirstQuestion(context, server.url);
      await putInCache(page, 'zelpic.bgi', null);
      server.answers['/zelpic.bgi'] = () => {};
      await page.reload();
      // The title and the instructions play; the map waits for its picture.
      await pressAtWaits(page, 'xx');
      const fetching = `Fetching the map picture ${server.url}zelpic.bgi …`;
      await page.waitForFunction((text) => document.querySelector('#message').textContent === text, fetching);
      await page.waitForTimeout(idleLimit + 1000);
      assert.equal(await page.textContent('#message'), fetching);
      assert.deepEqual(await page.evaluate(() => [window.zelmorPage.waits, window.zelmorPage.status]),
                       [['key', 'key'], null]);
      assert.deepEqual(problems, []);
      await context.close();
    } finally {
      await server.close();
    }
  });

  test('a slow server that keeps sending brings its new picture, longer in all than the idle limit', async () => {
    assert.ok(idleLimit > 0, 'the worker names its idle limit');
    const expected = await replay('xx');
    const other = Buffer.concat([picture, Buffer.from('and more')]);
    const server = await startServer(siteDir);
    try {
      const context = await newContext();
      const { page, problems } = await visit(context, server.url);
      // Eight pieces a quarter of the idle limit apart: twice the limit in all.
      const pieces = 8;
      const size = Math.ceil(other.length / pieces);
      server.answers['/zelpic.bgi'] = (request, response) => {
        response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': other.length });
        let sent = 0;
        let timer = null;
        const next = () => {
          response.write(other.subarray(sent * size, (sent + 1) * size));
          sent += 1;
          if (sent < pieces) timer = setTimeout(next, idleLimit / 4);
          else response.end();
        };
        response.on('close', () => clearTimeout(timer));
        next();
      };
      const started = Date.now();
      await page.reload();
      await page.waitForFunction(() => window.zelmorPage && window.zelmorPage.picture !== '');
      assert.ok(Date.now() - started >= 1.5 * idleLimit, 'the picture came in its own time');
      assert.match(await said(page), new RegExp(`: 200 OK, ${other.length} bytes\\.$`));
      await playToFirstQuestion(page, expected);
      await waitForCachedPicture(page, other.length);
      assert.deepEqual(problems, []);
      await context.close();
    } finally {
      expected.cleanup();
      await server.close();
    }
  });
});

test('a picture redirected to another origin: that origin is never asked, and the good picture stays', async () => {
  const expected = await replay('xx');
  // The other origin answers with what a captive portal or a wrong
  // rewrite gives, and lets any page read it.
  const foreign = await startServer(siteDir, {
    answers: { '/zelpic.bgi': (request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html', 'Access-Control-Allow-Origin': '*' });
      response.end('<!DOCTYPE html><title>Log in to the network</title>');
    } },
  });
  const server = await startServer(siteDir);
  try {
    assert.notEqual(new URL(foreign.url).origin, new URL(server.url).origin);
    const context = await newContext();
    const { page, problems } = await visitToFirstQuestion(context, server.url);
    server.answers['/zelpic.bgi'] = (request, response) => {
      response.writeHead(302, { Location: foreign.url + 'zelpic.bgi' });
      response.end();
    };
    await page.reload();
    await playToFirstQuestion(page, expected);
    assert.match(await said(page), keptAfter('no answer \\([^()]+\\)'));
    assert.deepEqual(foreign.log, []);
    assert.deepEqual(await cachedFile(page, 'zelpic.bgi'), picture);
    await goOffline(context, server);
    await page.reload();
    await playToFirstQuestion(page, expected);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    expected.cleanup();
    await server.close();
    await foreign.close();
  }
});

test('a picture cut short on the server is reported, and the last good one stays for offline', async () => {
  const expected = await replay('xx');
  const server = await startServer(siteDir);
  try {
    const context = await newContext();
    const { page, problems } = await visitToFirstQuestion(context, server.url);
    // Half uploaded: its length is right for what is there, only the
    // game's own checks can tell.
    server.answers['/zelpic.bgi'] = { status: 200, body: picture.subarray(0, 60000) };
    await page.reload();
    await pressAtWaits(page, 'xx');
    assert.equal(await waitForEnd(page), 2);
    const lines = (await page.textContent('#message')).split('\n');
    assert.match(lines[1], /cut short/);
    assert.match(lines[2], /: 200 OK, 60000 bytes\.$/);
    assert.deepEqual(await cachedFile(page, 'zelpic.bgi'), picture);
    await goOffline(context, server);
    await page.reload();
    await playToFirstQuestion(page, expected);
    assert.match(await said(page), keptAfter('no answer \\([^()]+\\)'));
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    expected.cleanup();
    await server.close();
  }
});

describe('the first visit keeps a picture only once its game has read it', () => {
  test('a picture cut short on the server is never kept, and a good one later is', async () => {
    const expected = await replay('xx');
    const server = await startServer(siteDir);
    server.answers['/zelpic.bgi'] = { status: 200, body: picture.subarray(0, 60000) };
    try {
      const context = await newContext();
      // The worker has taken over once visit returns: its install is over.
      const { page, problems } = await visit(context, server.url);
      await pressAtWaits(page, 'xx');
      assert.equal(await waitForEnd(page), 2);
      assert.match(await page.textContent('#message'), /cut short/);
      assert.equal(await cachedFile(page, 'zelpic.bgi'), null);
      delete server.answers['/zelpic.bgi'];
      await page.reload();
      await playToFirstQuestion(page, expected);
      await waitForCachedPicture(page, picture.length);
      await goOffline(context, server);
      await page.reload();
      await playToFirstQuestion(page, expected);
      assert.match(await said(page), keptAfter('no answer \\([^()]+\\)'));
      assert.deepEqual(problems, []);
      await context.close();
    } finally {
      expected.cleanup();
      await server.close();
    }
  });

  test('a game that read its picture before the worker came hands it over as the worker takes control', async () => {
    const expected = await replay('xx');
    // The worker's script is held back until the game is at its first question.
    let release;
    const held = new Promise((ok) => { release = ok; });
    const workerScript = readFileSync(join(siteDir, 'service-worker.js'));
    const server = await startServer(siteDir, { answers: { '/service-worker.js': (request, response) => {
      held.then(() => {
        response.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8', 'Cache-Control': 'no-cache' });
        response.end(workerScript);
      });
    } } });
    try {
      const context = await newContext();
      const { page, problems } = await openPage(context, server.url, { keepFrames: true });
      await playToFirstQuestion(page, expected);
      assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
      release();
      await page.evaluate(async () => {
        if (!navigator.serviceWorker.controller) {
          await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
        }
      });
      await waitForCachedPicture(page, picture.length);
      assert.deepEqual(problems, []);
      await context.close();
    } finally {
      release();
      expected.cleanup();
      await server.close();
    }
  });
});

describe('a damaged or missing program in the browser\'s cache', () => {
  // Another build of the program: the same module with a custom section
  // of its own, so that its bytes differ.
  const section = Buffer.from('\x0bzelmor-testanother build', 'latin1');
  const otherProgram = Buffer.concat([program, Buffer.from([0, section.length]), section]);
  const copy = (name, change) => {
    const site = join(folder, name);
    cpSync(siteDir, site, { recursive: true });
    change(site);
    return site;
  };
  const damaged = Buffer.from('0123456789');
  // kept: what the cache holds of the program once the page plays; said:
  // what the page says when it cannot play.
  const cases = [
    { name: 'is fetched again from the server, which still holds its version', then: 'same', plays: true,
      kept: program },
    { name: 'gives way to the newer version the server holds, taken whole', then: 'newer', plays: true,
      kept: otherProgram },
    { name: 'with the storage full, is fetched again and served at every reload, though it cannot be kept',
      then: 'full', plays: true, kept: damaged },
    { name: 'with another program on the server but no new version, the page says it could not be loaded',
      then: 'half', said: /: 503 Damaged in this browser, and the server holds another version\.$/ },
    { name: 'offline, the page says it could not be loaded', then: 'offline',
      said: /: 503 Damaged in this browser, and no answer from the server\.$/ },
    { name: 'taken out of the cache, offline, the page says it is not kept, and not that it is damaged',
      then: 'offline', bytes: null, said: /: 503 Not kept in this browser, and no answer from the server\.$/ },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const server = await startServer(siteDir);
      try {
        const context = await newContext();
        const { page, problems } = await visit(context, server.url);
        await putInCache(page, 'zelmor.wasm', c.bytes === undefined ? damaged : c.bytes);
        if (c.then === 'newer') {
          server.setRoot(copy('newer', (site) => {
            writeFileSync(join(site, 'zelmor.wasm'), otherProgram);
            const index = join(site, 'index.html');
            writeFileSync(index, readFileSync(index, 'utf8').replace('</body>', '<!-- the newer build -->\n</body>'));
            restampProgram(site);
            rewriteWorker(site, 'newer');
          }));
        } else if (c.then === 'half') {
          // A deploy under way: the new program is there, the new worker not yet.
          server.setRoot(copy('half', (site) => writeFileSync(join(site, 'zelmor.wasm'), otherProgram)));
        } else if (c.then === 'offline') {
          await goOffline(context, server);
        } else if (c.then === 'full') {
          // Far less room than the site takes: nothing more can be stored.
          const session = await context.newCDPSession(page);
          await session.send('Storage.overrideQuotaForOrigin', { origin: new URL(server.url).origin, quotaSize: 1000 });
        }
        const asked = () => server.log.filter((path) => path === '/zelmor.wasm').length;
        const before = asked();
        await page.reload();
        if (c.plays) {
          const marker = c.then === 'newer' ? 'the newer build' : '';
          const plays = () => page.waitForFunction((text) => document.documentElement.innerHTML.includes(text)
            && window.zelmorPage?.waits.length >= 1, marker);
          await plays();
          if (c.then === 'full') {
            // Not kept, so asked again at the next reload, and played again.
            await page.reload();
            await plays();
            assert.equal(asked() - before, 2, 'the program was fetched again at each reload');
          }
          assert.deepEqual(await cachedFile(page, 'zelmor.wasm'), c.kept);
          const names = await page.evaluate(() => caches.keys());
          assert.equal(names.length, 1, names.join(', '));
          assert.equal(names[0].startsWith(`zelmor-map ${c.then === 'newer' ? 'newer ' : ''}`), true, names[0]);
          if (c.then === 'same') assert.equal(asked() - before, 1, 'the program was fetched again once');
          // The newer version takes over once the page's first load has
          // failed on the damaged program.
          assert.deepEqual(problems.filter((p) => !/status of 503/.test(p)), []);
          if (c.then !== 'newer') assert.deepEqual(problems, []);
        } else {
          await page.waitForFunction(() => document.querySelector('#message').textContent !== '');
          const lines = (await page.textContent('#message')).split('\n');
          assert.equal(lines[0], 'The game could not be loaded.');
          assert.match(lines[1], c.said);
          // Asked again once for each time the page asked, and not in a loop.
          const tried = asked() - before;
          await page.waitForTimeout(1000);
          assert.equal(asked() - before, tried);
          assert.ok(c.then === 'offline' ? tried === 0 : tried >= 1 && tried <= 2, `asked ${tried} times`);
          assert.deepEqual(await page.evaluate(() => window.zelmorPage.waits), []);
        }
        await context.close();
      } finally {
        await server.close();
      }
    });
  }
});

describe('the page itself not to be had from the cache, offline: the game\'s page says so, with a Reload', () => {
  const cases = [
    { name: 'the site\'s cache cleared by the browser', change: async (page) => {
      await page.evaluate(async () => {
        for (const name of await caches.keys()) await caches.delete(name);
      });
    }, words: /no longer holds its copy of Zelmor Map/ },
    { name: 'the page damaged in the cache', change: async (page) => {
      for (const name of ['./', 'index.html']) await putInCache(page, name, Buffer.from('<p>damaged'));
    }, words: /copy of Zelmor Map for playing offline is damaged/ },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const server = await startServer(siteDir);
      try {
        const context = await newContext();
        const { page } = await visitToFirstQuestion(context, server.url);
        await c.change(page);
        server.setReachable(false);
        await page.reload();
        assert.equal(await page.title(), 'Zelmor Map');
        const text = await page.textContent('body');
        assert.match(text, c.words);
        assert.match(text, /cannot be reached\. Connect to the network, then Reload\./);
        // A player's words: no file's name, no build's version, and no
        // damage where a file is only gone.
        assert.doesNotMatch(text, /\.\/|\.html|\d+\.\d+\.\d+|zelmor-map/);
        if (!/damaged/.test(c.words.source)) assert.doesNotMatch(text, /damage/i);
        // Reload, with the network back, plays the game.
        server.setReachable(true);
        await page.getByRole('link', { name: 'Reload' }).click();
        await waitForWaits(page, 1);
        await context.close();
      } finally {
        await server.close();
      }
    });
  }
});

test('another tab that finds its version damaged and a new one on the server leaves a game in progress playing', async () => {
  const expected = await replay('xxa');
  const server = await startServer(siteDir);
  const newer = join(folder, 'newer-script');
  cpSync(siteDir, newer, { recursive: true });
  writeFileSync(join(newer, 'zelmor.js'), readFileSync(join(newer, 'zelmor.js'), 'utf8') + '\n// the newer build\n');
  const index = join(newer, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('</body>', '<!-- the newer build -->\n</body>'));
  rewriteWorker(newer, 'newer');
  try {
    const context = await newContext();
    // Tab A: a game at its first question.
    const { page: first, problems } = await visit(context, server.url);
    await playToFirstQuestion(first, expected);
    await first.evaluate(() => { window.zelmorSameTab = true; });
    // The newer version on the server, and this version's script damaged
    // on the disk: tab B cannot be served this version.
    await putInCache(first, 'zelmor.js', Buffer.from('damaged'));
    server.setRoot(newer);
    const second = await context.newPage();
    await second.goto(server.url);
    await second.waitForFunction(() => document.documentElement.innerHTML.includes('the newer build')
      && window.zelmorPage?.waits.length >= 1);
    // Tab A was not reloaded but told, and plays on with the program it holds.
    assert.equal(await first.evaluate(() => window.zelmorSameTab), true);
    await first.waitForFunction(() => window.zelmorPage.newVersion);
    assert.equal(await first.evaluate(() => window.zelmorPage.runs), 1);
    assert.equal(await first.textContent('#message'), '');
    await first.keyboard.press('a');
    await waitForWaits(first, 4);
    assert.equal(firstDifference(await canvasAtWait(first, 4), readIndexedPng(expected.shots[3])), null);
    // Its end offers the reload, beside the results and Play again.
    await waitForWaits(first, 5);
    await first.keyboard.press('Escape');
    await waitForWaits(first, 6);
    await first.keyboard.press('x');
    await waitForEnd(first);
    assert.deepEqual((await first.textContent('#message')).split('\n'),
                     ['The game has ended.', 'A new version of Zelmor Map is ready: Reload to play it.']);
    assert.equal(await first.isVisible('#reload'), true);
    assert.equal(await first.isVisible('#again'), true);
    assert.match(await first.textContent('#games'), /^Game 1: left at question 2 of 21; [01] of 1 answered right/);
    await first.click('#reload');
    await first.waitForFunction(() => document.documentElement.innerHTML.includes('the newer build')
      && window.zelmorPage?.waits.length >= 1);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    expected.cleanup();
    await server.close();
  }
});
