// The page's service worker: keeps the files of one build in a cache named
// for it, so that after one visit the page starts and plays without a
// network. The build writes this file into the site with the build's
// digest and its files' names; a new build is a new worker, which fetches
// its files anew, takes over and drops the caches of older builds.
// Only the site's own files are answered from the cache; anything else
// (recorded games, a board's /api/ and /board, the rest of a server) goes
// to the network as if there were no worker. The site's own answer where
// a board answers with its all-time board (api/boards/all) is no file of
// the cache either, so that a board's answer always comes from the board.
'use strict';

const build = '@BUILD@';
const files = [@FILES@];
const cacheName = 'tovlak-' + build;
const prefix = 'tovlak-';

// The site's folder, as a path ending in "/".
const scope = new URL(self.registration.scope).pathname;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Revalidated with the server, never a stale copy of the HTTP cache.
    await cache.addAll(files.map((f) => new Request(f, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The cached file that answers a request, or null: a site file by its
// name whatever its query, and the site's folder itself (the page).
function cachedName(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(scope)) return null;
  const name = url.pathname.slice(scope.length);
  if (name === '' && request.mode === 'navigate') return 'index.html';
  return files.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const name = cachedName(event.request);
  if (!name) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(name);
    return kept || fetch(event.request);
  })());
});
