// The page's service worker: it keeps the site's files, so that after one visit the game
// starts and plays without the network. Every build has a cache of its own, named after a
// hash of its files: a new build's worker fills its cache, takes over at once and drops the
// caches of the builds before it, so the next load is the new build. Files are named relative
// to the worker, so the site works from any folder of a host; caches of the same site in
// another folder of the host are left alone.
'use strict';

const BUILD = '@VORLIMBA_SITE_BUILD@';
const FILES = [@VORLIMBA_SITE_FILES@];
const PREFIX = 'vorlimba ' + self.registration.scope + ' ';
const CACHE = PREFIX + BUILD;

// A build whose files cannot all be fetched (one missing from the site) is not installed, and
// leaves no cache of its own behind: the page then tells that offline play is not ready.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const existed = await caches.has(CACHE);
    const cache = await caches.open(CACHE);
    try {
      // Straight from the server, never from the browser's own cache of an older build.
      await cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'})));
    } catch (error) {
      if (!existed) await caches.delete(CACHE);
      throw error;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The site's own files come from the cache; anything else goes to the network as usual.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(event.request, {ignoreSearch: true});
    return kept || fetch(event.request);
  })());
});
