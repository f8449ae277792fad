// Keeps the page's files, so that a reader who opened the issue once can
// open it again without a network. The network comes first: a page made
// again is the one read next; the files kept are for when it fails.
'use strict';
var KEPT = 'vantrel3-page';
var FILES = [@VANTREL_WEB_FILES_JS@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(KEPT).then(function (cache) {
    return cache.addAll(['./'].concat(FILES));
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      event.waitUntil(caches.open(KEPT).then(function (cache) {
        return cache.put(request, copy);
      }));
    }
    return response;
  }, function (why) {
    return caches.open(KEPT).then(function (cache) {
      return cache.match(request, {ignoreSearch: true});
    }).then(function (kept) {
      if (kept) return kept;
      throw why;
    });
  }));
});
