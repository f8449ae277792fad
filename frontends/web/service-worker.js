// Keeps the page's files, so that a reader who opened the issue once can
// open it again without a network. The network comes first, past the
// browser's HTTP cache: a page made again is the one read next, whatever a
// host tells the cache to keep; the files kept are for when it fails.
// Each build has a worker and a cache of its own (stamp.py names it), which
// holds that build's files and no other's.
'use strict';
var BUILD = '%VANTREL_BUILD%';
var KEPT = 'vantrel3-' + BUILD;
var FILES = [@VANTREL_WEB_FILES_JS@];
// SHA-256 of the script and the .wasm of this build.
var INTEGRITY = %VANTREL_INTEGRITY%;

// Each file from the host itself, checked to be of this build: a host caught
// between two builds fails the install, and the last build's worker stays.
function keep(cache, name) {
  var request = new Request(name, {cache: 'reload', integrity: INTEGRITY[name] || ''});
  return fetch(request).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    if (name !== './' && name !== 'index.html') return cache.put(name, response);
    return response.clone().text().then(function (text) {
      if (text.indexOf('<meta name="vantrel3-build" content="' + BUILD + '">') < 0) {
        throw new Error(name + ' is of another build');
      }
      return cache.put(name, response);
    });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(KEPT).then(function (cache) {
    return Promise.all(['./'].concat(FILES).map(function (name) {
      return keep(cache, name);
    }));
  }).then(function () {
    return self.skipWaiting();
  }));
});

// The caches of other builds go.
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('vantrel3-') === 0 && name !== KEPT;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// The folder the page's files are in, as their paths begin.
var FOLDER = new URL('./', self.location).pathname;

// Only the page's own files: any other request (a browser's favicon.ico)
// goes to the network as it would without a worker, and fails there by
// itself, not as a worker's error, when the browser drops it to go on.
function isKept(url) {
  if (url.origin !== self.location.origin || url.pathname.indexOf(FOLDER) !== 0) return false;
  var name = url.pathname.slice(FOLDER.length);
  return name === '' || FILES.indexOf(name) >= 0;
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || !isKept(new URL(request.url))) return;
  var fresh = new Request(request, {cache: request.cache === 'reload' ? 'reload' : 'no-cache'});
  event.respondWith(fetch(fresh).catch(function (why) {
    return caches.open(KEPT).then(function (cache) {
      return cache.match(request, {ignoreSearch: true});
    }).then(function (kept) {
      if (kept) return kept;
      throw why;
    });
  }));
});
