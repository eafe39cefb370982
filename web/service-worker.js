// The service worker of the Zelmor Map site: it keeps the site's files in
// one cache per version of the site, so that the game plays without a
// network once it has been opened. A new version (this file changes with
// every build whose files differ) fills a cache of its own and, once no
// page of the old version is open, takes over and deletes the old cache:
// files of two versions are never mixed. Every file but the picture is
// checked against its digest, at the install and each time it is served,
// so a file damaged on the disk is fetched again rather than served. The
// map picture is asked of the network first, so a new zelpic.bgi on the
// server is taken at the next visit with a network, and the cached one
// when there is none; a new picture is kept only once the game has read
// it without a fault. It asks only its own origin, and keeps to its own
// folder (its scope) and to its own caches.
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
// cannot be played any more (a file damaged, and the server without it).
let takingOver = false;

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
// the one the version before kept; only the first install takes it, from
// the browser's cache (the one this visit's game reads) or the server, as
// it is.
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
  let kept = await lastPicture();
  if (!kept) {
    try {
      const { response, bytes } = (await alreadyHeld(['zelpic.bgi'])) || await fetchWhole(picture, 'reload');
      if (response.ok) kept = answerOf(response, bytes);
    } catch (error) {
      kept = null;  // the page fetches it at its start
    }
  }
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
    .then(() => takingOver && reloadPages()));
});

// The pages of the version this one took over from run its files, of
// which one is damaged; loaded again, they run this version's, whole.
async function reloadPages() {
  for (const client of await self.clients.matchAll({ type: 'window' })) {
    client.navigate(client.url).catch(() => {});
  }
}

// This version cannot be played: a file of it is damaged here, and the
// server no longer has it. The server's version, once installed (its
// files checked), is told to take over now, not when no page of this
// one is open.
async function handOver() {
  const registration = self.registration;
  try {
    await registration.update();
  } catch (error) {
    return;  // no network, or no worker on the server
  }
  const next = registration.installing || registration.waiting;
  if (!next) return;
  next.postMessage({ kind: 'take over' });
}

// The picture from the network, whole (so the page never waits on a
// server that stopped answering while a picture is cached); the cached
// one without a network, when the server stops answering for idleLimit
// or fails for a while (an answer of 500 or more): a busy server does not
// stop a game that has its picture. Any other answer (a picture taken
// away: 404) goes to the game as it is. Without a cached picture, the
// server's answer goes to the page as it comes, so the page can name the
// file it waits for. Nothing is kept here: see keepPicture.
async function networkFirst() {
  const cached = await (await caches.open(cacheName)).match(picture);
  if (!cached) return fetch(picture, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-cache' });
  try {
    const { response, bytes } = await fetchWhole(picture, 'no-cache');
    return response.status >= 500 ? cached : answerOf(response, bytes);
  } catch (error) {
    return cached;
  }
}

// A file of this version from its cache when its bytes are this
// version's; otherwise (damaged on the disk, or gone) once from the
// server, and kept when the server's is this version's. When it is not
// (the server holds a newer version), the newer one is asked to take
// over; this version's page gets an error, never a file of another.
async function fromCache(name, event) {
  const cache = await caches.open(cacheName);
  const cached = await cache.match(address(name));
  if (cached && await isThisVersions(name, new Uint8Array(await cached.clone().arrayBuffer()))) return cached;
  try {
    const { response, bytes } = await fetchWhole(address(name), 'reload');
    if (response.ok && await isThisVersions(name, bytes)) {
      await cache.put(address(name), answerOf(response, bytes));
      return answerOf(response, bytes);
    }
    event.waitUntil(handOver());
  } catch (error) {
    // No network: nothing to be done now.
  }
  return new Response(`${name} of Zelmor Map ${version} is damaged in this browser's copy of the site, and could `
                      + 'not be fetched again from the server.\n', {
    status: 503, statusText: 'Damaged copy', headers: { 'Content-Type': 'text/plain; charset=utf-8' },
  });
}

// The page says the game read this picture without a fault (it reached
// its first question): it becomes the one kept, for playing offline and
// when the server fails.
async function keepPicture(bytes) {
  const cache = await caches.open(cacheName);
  const cached = await cache.match(picture);
  if (cached && sameBytes(new Uint8Array(await cached.arrayBuffer()), bytes)) return;
  await cache.put(picture, new Response(bytes, {
    status: 200, statusText: 'OK', headers: { 'Content-Type': 'application/octet-stream' },
  }));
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
