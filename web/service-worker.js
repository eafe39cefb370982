// The service worker of the Zelmor Map site: it keeps the site's files in
// one cache per version of the site, so that the game plays without a
// network once it has been opened. A new version (this file changes with
// every build whose files differ) fills a cache of its own and, once no
// page of the old version is open, takes over and deletes the old cache:
// files of two versions are never mixed. Every file but the picture is
// checked against its digest, at the install and each time it is served,
// so a file damaged on the disk is fetched again rather than served; a
// good file that cannot be stored (the browser's storage full) is served
// all the same. The map picture is asked of the network first, so a new
// zelpic.bgi on the server is taken at the next visit with a network, and
// the kept one when there is none; a picture is kept only once the game
// has read it without a fault, the first one too. It asks only its own
// origin, and keeps to its own folder (its scope) and to its own caches.
'use strict';

const version = '@VERSION@';
// Each file's SHA-256 in this version, written by make_worker.py from the
// files of the build; the folder itself ('./') is index.html.
const digests = JSON.parse('@DIGESTS@');
const files = ['./', ...Object.keys(digests), 'zelpic.bgi'];
const prefix = 'zelmor-map ';
const scope = self.registration.scope;
const cacheName = prefix + version + ' ' + scope;
const picture = new URL('zelpic.bgi', scope).href;
// How long an answer (its headers, or the next part of its body) may keep
// the worker waiting before the server is taken for gone. A slow network
// that keeps sending is waited for however long the whole takes.
const idleLimit = 4000;
// Set when this version was told to take over at once from a version that
// cannot be played any more (a file damaged, and the server without it),
// with the pages that version could not serve: those are loaded again
// once this one has taken over.
let takingOver = false;
const pagesNotServed = new Set();

const address = (name) => new URL(name, scope).href;
const ours = (name) => name.startsWith(prefix) && name.endsWith(' ' + scope);

async function digestOf(bytes) {
  const sum = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(sum, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function isThisVersions(name, bytes) {
  return (await digestOf(bytes)) === digests[name === './' ? 'index.html' : name];
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

// Fetches a file of this origin and reads it whole. mode 'same-origin'
// makes a redirect to another origin fail before that origin is asked.
// Gives up (rejects) when no byte came for idleLimit ms, before the
// headers or within the body alike.
async function fetchWhole(url, cache) {
  const stop = new AbortController();
  let timer = 0;
  const waitAgain = () => {
    clearTimeout(timer);
    timer = setTimeout(() => stop.abort(), idleLimit);
  };
  waitAgain();
  try {
    const response = await fetch(url, { mode: 'same-origin', credentials: 'same-origin', cache, signal: stop.signal });
    if (response.type !== 'basic' || new URL(response.url).origin !== self.location.origin) {
      throw new TypeError('an answer from another origin');
    }
    const parts = [];
    let length = 0;
    if (response.body) {
      const reader = response.body.getReader();
      for (;;) {
        waitAgain();
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        length += value.length;
      }
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return { response, bytes };
  } finally {
    clearTimeout(timer);
  }
}

// An answer made again from its bytes, with its status and headers but
// those that told how the bytes travelled (they are decoded by now).
function answerOf(response, bytes) {
  const headers = new Headers(response.headers);
  headers.delete('content-encoding');
  headers.delete('content-length');
  const body = [101, 103, 204, 205, 304].includes(response.status) ? null : bytes;
  return new Response(body, { status: response.status, statusText: response.statusText, headers });
}

// The newest picture another version of this scope kept: the last one the
// game read without a fault.
async function lastPicture() {
  for (const name of (await caches.keys()).filter(ours).reverse()) {
    if (name === cacheName) continue;
    const kept = await (await caches.open(name)).match(picture);
    if (kept) return kept;
  }
  return null;
}

// A file as the browser's own cache holds it, when it is there and ok:
// the page of this visit has just fetched most of the site. Nothing is
// asked of the server. The folder's page may have been fetched by either
// of its names.
async function alreadyHeld(names) {
  for (const name of names) {
    try {
      const held = await fetchWhole(address(name), 'only-if-cached');
      if (held.response.ok) return held;
    } catch (error) {
      // Not held: the server is asked.
    }
  }
  return null;
}

// The version's files, each checked against its digest before any goes
// into the cache: what the browser already holds when its bytes are this
// version's, and from the server what it does not hold or holds of
// another version. A server in the middle of a deploy (a file of another
// version) fails the install, and the version before stays. The picture is
// the one the version before kept; the first install keeps none: the page
// hands over the picture once its game has read it without a fault (see
// keepPicture), so one cut short on the server is never kept.
async function install() {
  const taken = await Promise.all(Object.keys(digests).map(async (name) => {
    const held = await alreadyHeld(name === 'index.html' ? ['./', name] : [name]);
    if (held && await isThisVersions(name, held.bytes)) return { name, ...held };
    const { response, bytes } = await fetchWhole(address(name), 'reload');
    if (!response.ok || !(await isThisVersions(name, bytes))) {
      throw new Error(name + ' on the server is not the file of version ' + version);
    }
    return { name, response, bytes };
  }));
  const kept = await lastPicture();
  const cache = await caches.open(cacheName);
  for (const { name, response, bytes } of taken) {
    await cache.put(address(name), answerOf(response, bytes));
    if (name === 'index.html') await cache.put(address('./'), answerOf(response, bytes));
  }
  if (kept) await cache.put(picture, kept);
}

self.addEventListener('install', (event) => {
  event.waitUntil(install().catch(async (error) => {
    await caches.delete(cacheName);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => ours(name) && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim())
    .then(() => takingOver && tellPages()));
});

// This version has taken over from one of which a file is damaged. The
// pages that version could not serve are loaded again, and run this
// version's files, whole. Every other page is only told: a game in
// progress plays on with the program it holds (it asks nothing more of
// the server), and its page offers a reload once the game has ended.
async function tellPages() {
  for (const client of await self.clients.matchAll({ type: 'window' })) {
    if (pagesNotServed.has(client.id)) client.navigate(client.url).catch(() => {});
    else client.postMessage({ kind: 'new version' });
  }
  pagesNotServed.clear();
}

// This version cannot be played: a file of it is damaged or gone here,
// and the server no longer has it. The server's version, once installed
// (its files checked), is told to take over now, not when no page of
// this one is open, and which page this version could not serve.
async function handOver(page) {
  const registration = self.registration;
  try {
    await registration.update();
  } catch (error) {
    return;  // no network, or no worker on the server
  }
  const next = registration.installing || registration.waiting;
  if (!next) return;
  next.postMessage({ kind: 'take over', pages: page ? [page] : [] });
}

// The page left without a script of its own when this request fails: the
// page itself, or its script. It cannot hear of a new version, so the new
// version loads it again. Any other page runs its script, which is told
// and decides (a game in progress is never cut short).
function stranded(event) {
  const request = event.request;
  if (request.mode === 'navigate') return event.resultingClientId;
  return request.destination === 'script' ? event.clientId : '';
}

// Words for a header or a status line: printable ASCII, one short line.
const plain = (text) => String(text).replace(/[^\x20-\x7e]/g, '?').slice(0, 100);

// A server's answer in words: "404 Not Found".
const answered = (response) => plain((response.status + ' ' + response.statusText).trim());

// Why the server's answer did not do, in words for the page.
function failureOf(error) {
  if (error && error.name === 'AbortError') return 'no answer for ' + idleLimit / 1000 + ' s';
  return 'no answer (' + plain((error && error.message) || 'no network') + ')';
}

// The picture kept here, marked with why it is served instead of the
// server's: the page says where its bytes came from.
function keptPicture(cached, why) {
  const headers = new Headers(cached.headers);
  headers.set('Zelmor-Kept-Copy', why);
  return new Response(cached.body, { status: cached.status, statusText: cached.statusText, headers });
}

// The picture from the network, whole (so the page never waits on a
// server that stopped answering while a picture is kept); the kept one
// without a network, when the server stops answering for idleLimit or
// fails for a while (an answer of 500 or more): a busy server does not
// stop a game that has its picture. Any other answer (a picture taken
// away: 404) goes to the game as it is. Without a kept picture, the
// server's answer goes to the page as it comes, so the page can name the
// file it waits for. Nothing is kept here: see keepPicture.
async function networkFirst() {
  const cached = await (await caches.open(cacheName)).match(picture);
  if (!cached) return fetch(picture, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-cache' });
  try {
    const { response, bytes } = await fetchWhole(picture, 'no-cache');
    if (response.status < 500) return answerOf(response, bytes);
    return keptPicture(cached, answered(response));
  } catch (error) {
    return keptPicture(cached, failureOf(error));
  }
}

// What the page is told when a file of this version cannot be had: what
// is wrong with this browser's copy (the file gone, as when the browser
// cleared the site's storage, or damaged), and what the server did.
function notServed(name, request, here, server) {
  const status = 503;
  if (request.mode !== 'navigate') {
    const said = (here === 'gone' ? 'Not kept in this browser' : 'Damaged in this browser') + ', and '
      + (server.status ? 'the server answered ' + server.status
        : server.other ? 'the server holds another version' : 'no answer from the server');
    return new Response((name === './' ? 'index.html' : name) + ': ' + said + '.\n', {
      status, statusText: said, headers: { 'Content-Type': 'text/plain; charset=utf-8' },
    });
  }
  // The game's page, in a page of its own: a player's words and a Reload.
  const what = here === 'gone'
    ? 'This browser no longer holds its copy of Zelmor Map for playing offline'
    : 'This browser\'s copy of Zelmor Map for playing offline is damaged';
  const then = server.other
    ? ', and the server has a new version of the game. It is being fetched, and this page loads it once it has '
      + 'come; if it does not, Reload.'
    : server.status
      ? ', and the server could not send the game (it answered ' + server.status + '). Reload in a while.'
      : ', and the server cannot be reached. Connect to the network, then Reload.';
  const escape = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
  const page = `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="dark">
<title>Zelmor Map</title>
<style>
html, body { margin: 0; background: #000; color: #aaa; }
body { font: 16px/1.35 system-ui, sans-serif; text-align: center; padding: 10vh 16px; }
h1 { font-size: 24px; color: #ddd; }
a { display: inline-block; min-height: 48px; line-height: 48px; padding: 0 12px; font-size: 16px; color: #fff;
    background: #222; border: 2px solid #555; border-radius: 6px; text-decoration: none; }
</style>
</head>
<body>
<main>
<h1>Zelmor Map</h1>
<p role="status">${escape(what + then)}</p>
<p><a href="${escape(request.url)}">Reload</a></p>
</main>
</body>
</html>
`;
  return new Response(page, {
    status, statusText: 'Not to be had',
    headers: { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store',
               'Content-Security-Policy': "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'" },
  });
}

// A file of this version from its cache when its bytes are this
// version's; otherwise (damaged on the disk, or gone) once from the
// server, and kept when the server's is this version's (served all the
// same when it cannot be kept: the browser's storage full). When it is
// not (the server holds a newer version), the newer one is asked to take
// over; this version's page gets an error, never a file of another.
async function fromCache(name, event) {
  const cache = await caches.open(cacheName);
  const cached = await cache.match(address(name));
  if (cached && await isThisVersions(name, new Uint8Array(await cached.clone().arrayBuffer()))) return cached;
  const here = cached ? 'damaged' : 'gone';
  const server = {};
  try {
    const { response, bytes } = await fetchWhole(address(name), 'reload');
    if (response.ok && await isThisVersions(name, bytes)) {
      try {
        await cache.put(address(name), answerOf(response, bytes));
      } catch (error) {
        // Not kept (no room): asked of the server again next time.
      }
      return answerOf(response, bytes);
    }
    if (response.ok) {
      server.other = true;
      event.waitUntil(handOver(stranded(event)));
    } else {
      server.status = answered(response);
    }
  } catch (error) {
    // No network: nothing to be done now.
  }
  return notServed(name, event.request, here, server);
}

// The page says the game read this picture without a fault (it reached
// its first question): it becomes the one kept, for playing offline and
// when the server fails. Without room for it, the one kept before stays.
async function keepPicture(bytes) {
  const cache = await caches.open(cacheName);
  const cached = await cache.match(picture);
  if (cached && sameBytes(new Uint8Array(await cached.arrayBuffer()), bytes)) return;
  try {
    await cache.put(picture, new Response(bytes, {
      status: 200, statusText: 'OK', headers: { 'Content-Type': 'application/octet-stream' },
    }));
  } catch (error) {
    // The browser's storage is full.
  }
}

self.addEventListener('message', (event) => {
  const message = event.data || {};
  const source = event.source;
  if (message.kind === 'picture read' && message.bytes instanceof Uint8Array
      && source && source.type === 'window' && source.url.startsWith(scope)) {
    event.waitUntil(keepPicture(message.bytes));
  } else if (message.kind === 'take over' && source instanceof ServiceWorker) {
    // Only a worker of this site's own registration can be the source.
    takingOver = true;
    for (const page of Array.isArray(message.pages) ? message.pages : []) {
      if (typeof page === 'string') pagesNotServed.add(page);
    }
    event.waitUntil(self.skipWaiting());
  }
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (!url.href.startsWith(scope)) return;
  const inside = url.href.slice(scope.length) || './';
  if (url.href === picture) event.respondWith(networkFirst());
  else if (files.includes(inside)) event.respondWith(fromCache(inside, event));
});
