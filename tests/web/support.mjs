// What the browser tests share: a static server on a free port of
// 127.0.0.1, Debian's chromium through playwright-core, the native
// zelmor-replay and its PNG shots, the page's canvas read back, and a
// visit that leaves the site in its service worker's cache.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const here = new URL('.', import.meta.url).pathname;
const top = resolve(here, '../..');
export const buildDir = resolve(process.env.ZELMOR_WEB_BUILD || join(top, 'build-web'));
export const siteDir = join(buildDir, 'site');
export const replayProgram = process.env.ZELMOR_REPLAY || join(buildDir, 'native', 'zelmor-replay');
for (const needed of [join(siteDir, 'zelmor.wasm'), replayProgram]) {
  if (!existsSync(needed)) throw new Error(`${needed} is missing: build the browser version first (bash web/build.sh)`);
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/manifest+json',
  '.webmanifest': 'application/manifest+json',
  '.bgi': 'application/octet-stream',
};

// Serves root under prefix ("/" or "/some/folder/") on 127.0.0.1 at a port
// the system picks. answers maps a path to { status, body } given instead
// of the file (a missing or damaged picture; with type, as that type and
// not the one of its name; with brokenAfter, only that many bytes of the
// body before the connection breaks; with stallAfter, that many and then
// nothing until the server closes); log collects the paths asked;
// setRoot serves another folder from then on (another build of the site);
// sent lists each file served whole from the folder, { path, bytes }.
// An answer may also be a function (request, response) that answers as it
// likes: a server that never answers, redirects, or sends slowly.
// setReachable(false) drops every connection at once from then on, as a
// network that is gone does for the service worker's fetches too (which a
// browser context's offline mode does not reach), until setReachable(true).
export async function startServer(root, { prefix = '/', answers = {} } = {}) {
  const log = [];
  const sent = [];
  let reachable = true;
  const server = createServer((request, response) => {
    if (!reachable) {
      request.socket.destroy();
      return;
    }
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    log.push(path);
    if (typeof answers[path] === 'function') {
      answers[path](request, response);
      return;
    }
    if (answers[path]) {
      const { status, body = '', type, brokenAfter, stallAfter } = answers[path];
      const headers = { 'Content-Type': type || types[extname(path)] || 'application/octet-stream' };
      if (stallAfter !== undefined) {
        // The whole body announced, its first bytes sent, then nothing more.
        response.writeHead(status, { ...headers, 'Content-Length': body.length });
        response.write(body.subarray(0, stallAfter));
        return;
      }
      if (brokenAfter === undefined) {
        response.writeHead(status, headers);
        response.end(body);
        return;
      }
      // The whole body announced, its first bytes sent, then the connection dropped.
      response.writeHead(status, { ...headers, 'Content-Length': body.length });
      response.write(body.subarray(0, brokenAfter), () => setTimeout(() => request.socket.destroy(), 50));
      return;
    }
    let file = null;
    if (path.startsWith(prefix)) {
      const inside = path.slice(prefix.length) || 'index.html';
      const candidate = normalize(join(root, inside));
      if (candidate.startsWith(root + sep) && existsSync(candidate) && statSync(candidate).isFile()) file = candidate;
    }
    if (!file) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-cache' });
    sent.push({ path, bytes: statSync(file).size });
    createReadStream(file).pipe(response);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const url = `http://127.0.0.1:${server.address().port}${prefix}`;
  return {
    url, log, sent, answers,
    setRoot: (other) => { root = other; },
    setReachable: (yes) => { reachable = yes; },
    close: () => new Promise((ok) => { server.closeAllConnections?.(); server.close(ok); }),
  };
}

// Headless chromium as Debian ships it. Playwright adds --no-sandbox
// itself when running as root.
const browserOptions = {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--no-first-run'],
};
export function launchBrowser() {
  return chromium.launch(browserOptions);
}

// The same with a profile in folder, as a user's browser has one (a
// browser context of launchBrowser is a private window, where nothing
// installs); a browser context itself.
export function launchProfile(folder, options = {}) {
  return chromium.launchPersistentContext(folder, { ...browserOptions, ...options });
}

// A page that records what went wrong in it: uncaught exceptions, console
// errors and (in window.zelmorPolicyViolations) what its
// Content-Security-Policy blocked.
export async function openPage(context, url, { clock = false, keepFrames = false } = {}) {
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.zelmorPolicyViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.zelmorPolicyViolations.push(event.violatedDirective + ' ' + event.blockedURI);
    });
  });
  if (keepFrames) await page.addInitScript(() => { window.zelmorKeepFrames = true; });
  const problems = [];
  page.on('pageerror', (error) => problems.push('uncaught: ' + error.message));
  page.on('console', (entry) => { if (entry.type() === 'error') problems.push('console: ' + entry.text()); });
  if (clock) await page.clock.install();
  await page.goto(url);
  return { page, problems };
}

// Waits until the running program has reached n waits.
export async function waitForWaits(page, n) {
  await page.waitForFunction((count) => window.zelmorPage && window.zelmorPage.waits.length >= count, n);
}

// Presses each key of keys at the next wait, from wait first on: the first
// key once wait first is reached, the second at the wait after it, and so on.
export async function pressAtWaits(page, keys, first = 1) {
  for (const [i, key] of [...keys].entries()) {
    await waitForWaits(page, first + i);
    await page.keyboard.press(key);
  }
}

export async function waitForEnd(page) {
  await page.waitForFunction(() => window.zelmorPage && window.zelmorPage.status !== null);
  return page.evaluate(() => window.zelmorPage.status);
}

// The canvas's pixels as RGB, with its size.
export async function canvasPixels(page) {
  const { width, height, rgb } = await page.evaluate(() => window.zelmorPage.canvas());
  return { width, height, rgb: Buffer.from(rgb, 'base64') };
}

// The canvas as it was at wait n (from 1), kept by the page when the test
// asked for it (keepFrames); given once.
export async function canvasAtWait(page, n) {
  const { width, height, rgb } = await page.evaluate((i) => {
    const frame = window.zelmorPage.frameAt[i];
    delete window.zelmorPage.frameAt[i];
    return frame;
  }, n);
  return { width, height, rgb: Buffer.from(rgb, 'base64') };
}

// The canvas as the game left it at its end, before the page's words and
// results below it took their room (kept when the test asked, keepFrames).
export async function canvasAtEnd(page) {
  return canvasAtWait(page, 'end');
}

// An 8-bit indexed PNG (as zelmor-replay writes them) as RGB.
export function readIndexedPng(file) {
  const bytes = readFileSync(file);
  let at = 8;
  let width = 0; let height = 0; let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error(`${file}: not an 8-bit indexed PNG`);
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const left = x > 0 ? rows[y * width + x - 1] : 0;
      const up = y > 0 ? rows[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? rows[(y - 1) * width + x - 1] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left); const pb = Math.abs(p - up); const pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      rows[y * width + x] = value & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, rows[i] * 3, rows[i] * 3 + 3);
  return { width, height, rgb };
}

// Runs zelmor-replay with the keys (its own escapes) in a folder holding
// the site's picture, or the bytes given as picture (null: none); gives
// its status, its standard error, its waits as the page names them ("key",
// "pause MS"), its shots in order and, with trace, the trace's events in
// order (each line's text after its time: "text ...", "bar ...", "clear",
// "question N", "answer N KEY RIGHT", "score C T", and the waits).
export function replay(keys, { picture = readFileSync(join(siteDir, 'zelpic.bgi')), trace = false } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'zelmor-web-replay-'));
  const shots = join(folder, 'shots');
  if (picture) writeFileSync(join(folder, 'zelpic.bgi'), picture);
  const options = ['--shots', shots, ...(trace ? ['--trace'] : [])];
  return new Promise((ok, fail) => {
    execFile(replayProgram, [...options, keys], { cwd: folder }, (error, stdout, stderr) => {
      if (error && typeof error.code !== 'number') { fail(error); return; }
      const status = error ? error.code : 0;
      const waits = [];
      const lines = [];
      const events = [];
      for (const line of stderr.split('\n')) {
        const what = line.includes('\t') ? line.slice(line.indexOf('\t') + 1) : '';
        if (!what) {
          if (line) lines.push(line);
          continue;
        }
        events.push(what);
        if (what.startsWith('key')) waits.push('key');
        else if (what.startsWith('pause')) waits.push(what);
      }
      const files = readdirSync(shots).sort().map((name) => join(shots, name));
      ok({ status, waits, events, shots: files, stderr, lines, stdout, folder,
           cleanup: () => rmSync(folder, { recursive: true, force: true }) });
    });
  });
}

// Where two same-sized RGB images differ first, or null.
export function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height} against ${b.width}x${b.height}`;
  for (let i = 0; i < a.rgb.length; ++i) {
    if (a.rgb[i] !== b.rgb[i]) {
      const pixel = Math.floor(i / 3);
      return `pixel (${pixel % a.width}, ${Math.floor(pixel / a.width)})`;
    }
  }
  return null;
}

// Opens the page and waits until its service worker is active and
// controls it, so that the site's files are in the cache.
export async function visit(context, url) {
  const opened = await openPage(context, url, { keepFrames: true });
  await waitForWaits(opened.page, 1);
  await opened.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
    }
  });
  return opened;
}

// visit, played on to the first question, where the game has read its
// picture without a fault: the worker keeps it then, and not before.
export async function visitToFirstQuestion(context, url) {
  const opened = await visit(context, url);
  await pressAtWaits(opened.page, 'xx');
  await waitForWaits(opened.page, 3);
  await waitForCachedPicture(opened.page, statSync(join(siteDir, 'zelpic.bgi')).size);
  return opened;
}

// What the page says of a picture it was given from the worker's kept
// copy instead of the server's answer: why (a pattern), and how many bytes.
export const keptCopySaid = (why, bytes) => new RegExp(
  `^Fetched http://[^ ]+/zelpic\\.bgi: ${why}; the copy kept in this browser, ${bytes} bytes\\.$`);

// Plays to the first question and compares the canvas with zelmor-replay's at each wait.
export async function playToFirstQuestion(page, expected) {
  await pressAtWaits(page, 'xx');
  await waitForWaits(page, 3);
  for (let i = 1; i <= 3; ++i) {
    const difference = firstDifference(await canvasAtWait(page, i), readIndexedPng(expected.shots[i - 1]));
    assert.equal(difference, null, `the canvas at wait ${i} differs at ${difference}`);
  }
}

// Writes the service worker of a copy of the site as the build does, from
// the copy's own files, with version as its version: the copy is then a
// build of its own. It keeps the files the build's worker keeps (the names
// of its digests).
export function rewriteWorker(copy, version) {
  const worker = join(copy, 'service-worker.js');
  const built = readFileSync(worker, 'utf8').match(/^const digests = JSON\.parse\('([^']*)'\);$/m);
  assert.ok(built, `${worker} names no digests`);
  const kept = Object.keys(JSON.parse(built[1]));
  execFileSync('python3', [join(top, 'web', 'make_worker.py'), join(top, 'web', 'service-worker.js'), worker, version,
                           ...kept.map((name) => join(copy, name))]);
  const text = readFileSync(worker, 'utf8');
  writeFileSync(worker, text.replace(/const version = '[^']*';/, `const version = '${version}';`));
}

// The digest the build writes into the page's script for a program
// (web/stamp_program.py): FNV-1a over its bytes, 32 bits, in hex.
function programDigest(bytes) {
  let hash = 0x811c9dc5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193);
  return (hash >>> 0).toString(16).padStart(8, '0');
}

// Writes into the page's script of a copy of the site the digest of the
// copy's own program, as the build does: with a program changed, the copy
// is a build of its own whose script and program agree. The copy's script
// is the site's, which names the site's program (the minified script names
// it once, as a string). Before rewriteWorker, whose digests cover the script.
export function restampProgram(copy) {
  const script = join(copy, 'zelmor.js');
  const text = readFileSync(script, 'utf8');
  const stamped = programDigest(readFileSync(join(siteDir, 'zelmor.wasm')));
  const named = text.split(`"${stamped}"`).length - 1 + text.split(`'${stamped}'`).length - 1;
  assert.equal(named, 1, `${script} names the site's program digest ${stamped} ${named} times, not once`);
  writeFileSync(script, text.replace(new RegExp(`(["'])${stamped}\\1`), '"@PROGRAM_DIGEST@"'));
  execFileSync('python3', [join(top, 'web', 'stamp_program.py'), script, join(copy, 'zelmor.wasm')]);
}

// A file of the site as this version's cache holds it, asked in a page of
// the site: its bytes, or null when the cache holds none.
export async function cachedFile(page, name) {
  const text = await page.evaluate(async (file) => {
    const scope = (await navigator.serviceWorker.ready).scope;
    const own = (await caches.keys()).find((key) => key.startsWith('zelmor-map ') && key.endsWith(' ' + scope));
    const response = own && await (await caches.open(own)).match(new URL(file, scope).href);
    if (!response) return null;
    const bytes = new Uint8Array(await response.arrayBuffer());
    let out = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      out += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(out);
  }, name);
  return text === null ? null : Buffer.from(text, 'base64');
}

// Puts bytes in this version's cache in place of a file of the site (a
// damaged copy on the disk), or with null takes the file out.
export async function putInCache(page, name, bytes) {
  await page.evaluate(async ([file, text]) => {
    const scope = (await navigator.serviceWorker.ready).scope;
    const own = (await caches.keys()).find((key) => key.startsWith('zelmor-map ') && key.endsWith(' ' + scope));
    const cache = await caches.open(own);
    const address = new URL(file, scope).href;
    if (text === null) await cache.delete(address);
    else await cache.put(address, new Response(Uint8Array.from(atob(text), (c) => c.charCodeAt(0))));
  }, [name, bytes === null ? null : Buffer.from(bytes).toString('base64')]);
}

// Waits until the cache holds a picture of length bytes (the worker keeps
// a new one once the page has told it that the game read it).
export async function waitForCachedPicture(page, length) {
  for (let i = 0; i < 100; ++i) {
    if ((await cachedFile(page, 'zelpic.bgi'))?.length === length) return;
    await new Promise((ok) => setTimeout(ok, 50));
  }
  assert.fail(`the cache never held a picture of ${length} bytes`);
}
