// Keeps every file of this build, so the game starts with the network off. The copy is named
// after the build: a new build fills a new copy, and the old one goes once the new one is in.
const CACHE = "herorun-@HERORUN_VERSION@";
const FILES = [
@HERORUN_FILES@  "./build.js",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("herorun-") && k !== CACHE)
        .map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

// The kept copy first; what the network brings is used only for files not kept.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then((c) => c.match(event.request, { ignoreSearch: true })
      .then((hit) => hit || fetch(event.request))));
});
