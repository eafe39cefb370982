// The service worker of the Zelmor Map site: it keeps the site's files in
// one cache per version of the site, so that the game plays without a
// network once it has been opened. A new version (this file changes with
// every build whose files differ) fills a cache of its own and, once no
// page of the old version is open, takes over and deletes the old cache:
// files of two versions are never mixed. The map picture is asked of the
// network first, so a new zelpic.bgi on the server is taken at the next
// visit with a network, and the cached one when there is none. It keeps to
// its own folder (its scope) and to its own caches.
'use strict';

const version = '@VERSION@';
const files = ['./', 'index.html', 'zelmor.js', 'zelmor.wasm', 'zelpic.bgi', 'manifest.webmanifest',
               'icon-48.png', 'icon-192.png', 'icon-480.png'];
const prefix = 'zelmor-map ';
const scope = self.registration.scope;
const cacheName = prefix + version + ' ' + scope;
const picture = new URL('zelpic.bgi', scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(files.map((file) => new Request(new URL(file, scope).href, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(prefix) && name.endsWith(' ' + scope) && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The picture from the network, kept for later; the cached one without a
// network, or when the server fails for a while (an answer of 500 or more):
// a busy server does not stop a game that has its picture. Any other answer
// (a picture taken away: 404) goes to the game as it is.
async function networkFirst(request) {
  const cache = await caches.open(cacheName);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(picture, response.clone());
    else if (response.status >= 500) return (await cache.match(picture)) || response;
    return response;
  } catch (error) {
    const cached = await cache.match(picture);
    if (cached) return cached;
    throw error;
  }
}

// Every other file of the site from this version's cache.
async function cacheFirst(request) {
  const cache = await caches.open(cacheName);
  const cached = await cache.match(request, { ignoreSearch: true });
  return cached || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (!url.href.startsWith(scope)) return;
  const inside = url.href.slice(scope.length);
  if (url.href === picture) event.respondWith(networkFirst(request));
  else if (inside === '' || files.includes(inside)) event.respondWith(cacheFirst(request));
});
