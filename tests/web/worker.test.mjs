// The installed app against what real servers and disks do: a server that
// stops answering, a picture redirected to another origin, a picture cut
// short in the middle of a deploy, and a damaged copy of the program in
// the browser's cache. Each test first visits the site, so that its
// service worker holds it, then changes what the server or the cache does.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  cachedFile, launchBrowser, playToFirstQuestion, pressAtWaits, putInCache, replay, restampProgram, rewriteWorker,
  siteDir, startServer, visit, waitForCachedPicture, waitForEnd, waitForWaits,
} from './support.mjs';

const picture = readFileSync(join(siteDir, 'zelpic.bgi'));
const program = readFileSync(join(siteDir, 'zelmor.wasm'));
// How long the worker waits for the next byte of an answer before it
// takes the server for gone.
const workerSource = readFileSync(join(siteDir, 'service-worker.js'), 'utf8');
const idleLimit = Number(/const idleLimit = (\d+);/.exec(workerSource)?.[1]);
const said = (page) => page.evaluate(() => window.zelmorPage.picture);
const fromCache = new RegExp(`: 200 OK, ${picture.length} bytes\\.$`);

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

describe('a server that stops answering: the cached picture plays', () => {
  const cases = [
    { name: 'no answer at all, not even its headers', answer: () => {} },
    { name: 'its headers and a part of the file, then nothing', answer: (request, response) => {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': picture.length });
      response.write(picture.subarray(0, 1000));
    } },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const expected = await replay('xx');
      const server = await startServer(siteDir);
      try {
        const context = await newContext();
        const { page, problems } = await visit(context, server.url);
        server.answers['/zelpic.bgi'] = c.answer;
        await page.reload();
        // The title too waits for the picture; it comes once the worker
        // has given up on the server.
        await playToFirstQuestion(page, expected);
        assert.match(await said(page), fromCache);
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
      const { page, problems } = await visit(context, server.url);
      await putInCache(page, 'zelpic.bgi', null);
      server.answers['/zelpic.bgi'] = () => {};
      await page.reload();
      const fetching = `Fetching the map picture ${server.url}zelpic.bgi …`;
      await page.waitForFunction((text) => document.querySelector('#message').textContent === text, fetching);
      await page.waitForTimeout(idleLimit + 1000);
      assert.equal(await page.textContent('#message'), fetching);
      assert.deepEqual(await page.evaluate(() => [window.zelmorPage.frames, window.zelmorPage.waits]), [0, []]);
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
      await waitForWaits(page, 1);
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
    const { page, problems } = await visit(context, server.url);
    server.answers['/zelpic.bgi'] = (request, response) => {
      response.writeHead(302, { Location: foreign.url + 'zelpic.bgi' });
      response.end();
    };
    await page.reload();
    await playToFirstQuestion(page, expected);
    assert.match(await said(page), fromCache);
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
    const { page, problems } = await visit(context, server.url);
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
    assert.match(await said(page), fromCache);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    expected.cleanup();
    await server.close();
  }
});

describe('a damaged program in the browser\'s cache', () => {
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
  const cases = [
    { name: 'is fetched again from the server, which still holds its version', then: 'same', plays: true },
    { name: 'gives way to the newer version the server holds, taken whole', then: 'newer', plays: true },
    { name: 'with another program on the server but no new version, the page says it could not be loaded',
      then: 'half' },
    { name: 'offline, the page says it could not be loaded', then: 'offline' },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const server = await startServer(siteDir);
      try {
        const context = await newContext();
        const { page, problems } = await visit(context, server.url);
        await putInCache(page, 'zelmor.wasm', Buffer.from('0123456789'));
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
        }
        const asked = () => server.log.filter((path) => path === '/zelmor.wasm').length;
        const before = asked();
        await page.reload();
        if (c.plays) {
          const marker = c.then === 'newer' ? 'the newer build' : '';
          await page.waitForFunction((text) => document.documentElement.innerHTML.includes(text)
            && window.zelmorPage?.waits.length >= 1, marker);
          assert.deepEqual(await cachedFile(page, 'zelmor.wasm'), c.then === 'newer' ? otherProgram : program);
          const names = await page.evaluate(() => caches.keys());
          assert.equal(names.length, 1, names.join(', '));
          assert.equal(names[0].startsWith(`zelmor-map ${c.then === 'newer' ? 'newer ' : ''}`), true, names[0]);
          if (c.then === 'same') assert.equal(asked() - before, 1, 'the program was fetched again once');
          // The newer version takes over once the page's first load has
          // failed on the damaged program.
          assert.deepEqual(problems.filter((p) => !/status of 503 \(Damaged copy\)/.test(p)), []);
          if (c.then === 'same') assert.deepEqual(problems, []);
        } else {
          await page.waitForFunction(() => document.querySelector('#message').textContent !== '');
          assert.match(await page.textContent('#message'), /could not be loaded/);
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
