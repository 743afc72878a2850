// The game's service worker: every file the game needs, kept in a cache
// named after the build, so that the page opens and plays without a network
// from the second visit on. A new build (a new version here, which makes the
// browser install this worker again) fills its own cache completely before
// it takes over and removes the older builds' caches; until then the old
// build keeps serving. web/app_files.py writes the version and the files.
const BUILD = "@BUILD@";
const FILES = [/*@FILES@*/];
const CACHE = "pondra-" + BUILD;
const PREFIX = "pondra-";

self.addEventListener("install", (event) => {
  // Fetched past the browser's HTTP cache: the cache holds exactly this build.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The build's own files from its cache (the page's address with or without
// its query: index.html?seed=7 is index.html); anything else, such as the
// remote configuration or the access log, from the network as usual.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (name === "") name = "index.html";
  if (name === null || !FILES.includes(name)) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(name))
    .then((cached) => cached || fetch(request)));
});
