// The page around the PC: the canvas and how large it is, the keys as they
// go down and up, the sleeps of the PC, and the state a reader (or a test)
// sees. web.cpp calls it through library.js.
// The program first: vantrel3.wasm of this script's build (its URL and its
// SHA-256, from stamp.py), fetched at once and compiled as it comes in,
// while the page around it is set up and drawn. A page runs the files of one
// build, or none: a page of another build does not start it.
var vantrelProgram = (function () {
  var program = {build: '%VANTREL_BUILD%', integrity: '%VANTREL_WASM_INTEGRITY%', compiled: null};
  var page = document.querySelector('meta[name="vantrel3-build"]');
  program.pageBuild = page ? page.content : program.build;
  if (program.pageBuild !== program.build) return program;
  var url = new URL('vantrel3.wasm?v=' + program.build, document.currentScript.src).href;
  // A page from a folder has no HTTP cache to fear, and no integrity checks.
  var checked = location.protocol === 'file:' ? {} : {integrity: program.integrity};
  program.compiled = fetch(url, checked).then(function (response) {
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    // Whatever type the host gives the file.
    var type = response.headers.get('Content-Type') || '';
    if (WebAssembly.compileStreaming && /^application\/wasm\b/.test(type)) {
      return WebAssembly.compileStreaming(response);
    }
    return response.arrayBuffer().then(function (bytes) {
      return WebAssembly.compile(bytes);
    });
  });
  // Its failure is told where the program is started.
  program.compiled.catch(function () {});
  return program;
})();

var vantrel = (function () {
  var BUILD = vantrelProgram.build;
  var WIDTH = 720, HEIGHT = 400;
  var canvas = document.getElementById('screen');
  var area = document.getElementById('area');
  var hint = document.getElementById('hint');
  var keysHint = hint.firstChild.textContent;
  var fitButton = document.getElementById('fit');
  var againButton = document.getElementById('again');
  // Desynchronized: a change goes to the screen without a trip through the
  // page's rendering, which costs a blink at the end many times its drawing.
  var context = canvas.getContext('2d', {alpha: false, desynchronized: true});

  var state = {
    frame: -1,         // the PC's number of the frame on the canvas
    draws: 0,          // pictures put on the canvas
    drawn: 0,          // dots put on the canvas
    drawLog: [],       // [frame, ms since the page's start] of the first ones
    firstFrameAt: -1,  // ms since the page's start
    lastDrawAt: -1,
    lastKeyAt: -1,     // ms since the page's start
    keys: [],          // the first key events passed on to the PC
    returned: false,
    stopped: '',
    hidden: 0,         // times the page was hidden
    stood: 0,          // ms the PC stood still for it
    stoodAt: -1,       // the PC's last frame as the page was last hidden
    wentOnAt: -1,      // its first once the page was shown again
    screen: '',        // the name of the screen on show, as the page says it
    build: BUILD,
    restored: 0,       // times the browser brought the page back as it left it
  };

  // --- pictures: at once, or the newest one at the display's next refresh -
  // Only the part that changed since the last draw goes to the canvas. One
  // that comes a refresh or more after the last draw (a blink, a key's first
  // row) is drawn at once; those that come faster wait for the refresh.
  var REFRESH_MS = 1000 / 60;
  var pending = null;
  var image = null;
  function draw() {
    var p = pending;
    pending = null;
    if (!image || image.data.buffer !== p.heap.buffer || image.at !== p.at) {
      image = new ImageData(new Uint8ClampedArray(p.heap.buffer, p.at, WIDTH * HEIGHT * 4),
                            WIDTH, HEIGHT);
      image.at = p.at;
    }
    var r = p.changed;
    context.putImageData(image, 0, 0, r.x, r.y, r.right - r.x, r.bottom - r.y);
    var now = performance.now();
    state.frame = p.frame;
    state.draws += 1;
    state.drawn += (r.right - r.x) * (r.bottom - r.y);
    if (state.drawLog.length < 500) state.drawLog.push([p.frame, now]);
    if (state.firstFrameAt < 0) state.firstFrameAt = now;
    state.lastDrawAt = now;
  }
  function picture(heap, at, frame, changed) {
    if (state.wentOnAt === -2) state.wentOnAt = frame;
    if (pending) {
      var r = pending.changed;
      changed = {x: Math.min(r.x, changed.x), y: Math.min(r.y, changed.y),
                 right: Math.max(r.right, changed.right), bottom: Math.max(r.bottom, changed.bottom)};
      pending = {heap: heap, at: at, frame: frame, changed: changed};
      return;
    }
    pending = {heap: heap, at: at, frame: frame, changed: changed};
    if (state.lastDrawAt >= 0 && performance.now() - state.lastDrawAt < REFRESH_MS) {
      requestAnimationFrame(draw);
    } else {
      draw();
    }
  }

  // --- sleeps of the PC -----------------------------------------------------
  var wake = null, timer = 0;
  var hiddenAt = document.hidden ? performance.now() : -1;  // while hidden
  var stood = 0;  // ms the page was hidden in the PC's present sleep
  function wakeNow() {
    if (!wake || hiddenAt >= 0) return;
    var w = wake;
    var s = stood;
    wake = null;
    stood = 0;
    clearTimeout(timer);
    w(s);
  }
  function sleep(ms, wakeUp) {
    wake = wakeUp;
    if (hiddenAt < 0) timer = setTimeout(wakeNow, ms);
  }
  // Hidden, the PC stands still, with no key down: a browser throttles the
  // timers of a hidden page, and a fade or a held key would crawl. Shown
  // again, it goes on from the frame it stood at.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      if (hiddenAt >= 0) return;
      releaseAll();
      hiddenAt = performance.now();
      state.hidden += 1;
      state.stoodAt = pending ? pending.frame : state.frame;
      clearTimeout(timer);
    } else if (hiddenAt >= 0) {
      stood += performance.now() - hiddenAt;
      state.stood += performance.now() - hiddenAt;
      hiddenAt = -1;
      state.wentOnAt = -2;
      wakeNow();
    }
  });

  // --- keys: positions down and up, the browser's own repeats left out ----
  var keys = [];
  // What holds each key down: the keyboard, a finger on the screen, a key
  // of the pad. Only the one that pressed it lets it go.
  var held = new Map();
  function passKey(key) {
    // When the page took it, which is when the PC gets it.
    key.seen = state.lastKeyAt = performance.now();
    keys.push(key);
    if (state.keys.length < 500) state.keys.push(key);
    wakeNow();
  }
  function press(code, time, by) {
    if (held.has(code)) return false;
    held.set(code, by);
    passKey({down: true, code: code, time: time});
    return true;
  }
  function release(code, time, by) {
    if (held.get(code) !== by) return;
    held.delete(code);
    passKey({down: false, code: code, time: time});
  }
  // Keys held when the page loses the keys never see their release.
  function releaseAll() {
    var now = performance.now();
    held.forEach(function (by, code) {
      release(code, now, by);
    });
  }
  // Down and up at once, the PC to hold it for ms from now: it lets the
  // key go as the times say, and the next stroke of it follows this one.
  function stroke(code, time, ms) {
    if (held.has(code)) return;
    passKey({down: true, code: code, time: time});
    passKey({down: false, code: code, time: time + ms});
  }
  // A stroke of so many rows: the PC puts the key down at the start of a
  // frame and up just before the start of the frame `rows` later, so that
  // the program, which moves a row as it sees the key and one at the start
  // of each frame it is still down in, moves that many, however late a busy
  // host lets it look.
  function rowStroke(code, time, rows) {
    if (held.has(code)) return;
    passKey({down: true, code: code, time: time, rows: rows});
  }

  // The browser's own keys: moving the focus on, the function keys, and
  // whatever is held with Ctrl, Alt or Meta, the modifiers themselves too.
  // The show needs none of them, and none is the reader's "any key".
  function browsers(event) {
    return event.code === 'Tab' || /^F\d+$/.test(event.code) || event.ctrlKey || event.altKey ||
           event.metaKey || /^(Control|Alt|Meta|OS)(Left|Right)$/.test(event.code);
  }
  // The keys go to the screen wherever the focus is in the page (on the
  // page's body after the browser's find bar, say), but on a button of the
  // page's own, where Enter and Space press it.
  function takesKeys(element) {
    return !(element instanceof Element && element.closest('button'));
  }
  window.addEventListener('keydown', function (event) {
    if (browsers(event) || !takesKeys(event.target)) return;
    event.preventDefault();
    if (!event.repeat) press(event.code, event.timeStamp, 'keyboard');
  });
  window.addEventListener('keyup', function (event) {
    if (held.get(event.code) === 'keyboard') {
      release(event.code, event.timeStamp, 'keyboard');
    } else if (browsers(event) || !takesKeys(event.target)) {
      return;
    }
    event.preventDefault();
  });
  // A key held as the keys go elsewhere never sees its release here.
  window.addEventListener('blur', function () {
    releaseAll();
    showHint();
  });
  document.addEventListener('focusin', function (event) {
    if (!takesKeys(event.target)) releaseAll();
    showHint();
  });
  document.addEventListener('focusout', function () {
    setTimeout(showHint);
  });
  window.addEventListener('focus', showHint);
  function nextKey() {
    return keys.shift();
  }

  // --- touch and wheel: the same keys, at their own times -----------------
  var FRAME_MS = 1000 / 70.086;
  var SLOP = 10;      // CSS px a finger may wander and still tap
  var STEP = 4;       // CSS px a finger moves before it turns the other way
  var STILL_MS = 60;  // a finger that moves no more lets its key go
  var finger = null;
  // A tap is a stroke of Space, the show's "any key" that no document takes.
  // A finger dragged up holds Down while it moves on, down holds Up: the
  // text goes the finger's way, a row a frame.
  canvas.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'mouse' || finger) return;
    finger = {id: event.pointerId, x: event.clientX, y: event.clientY, at: event.timeStamp,
              dragged: false, key: null, timer: 0};
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener('pointermove', function (event) {
    var f = finger;
    if (!f || event.pointerId !== f.id) return;
    var dy = event.clientY - f.y;
    if (!f.dragged && Math.hypot(event.clientX - f.x, dy) < SLOP) return;
    f.dragged = true;
    if (Math.abs(dy) < STEP) return;
    f.y = event.clientY;
    var code = dy < 0 ? 'ArrowDown' : 'ArrowUp';
    if (f.key !== code) {
      if (f.key) release(f.key, event.timeStamp, 'touch');
      f.key = press(code, event.timeStamp, 'touch') ? code : null;
    }
    clearTimeout(f.timer);
    f.timer = setTimeout(function () {
      if (f.key) release(f.key, performance.now(), 'touch');
      f.key = null;
    }, STILL_MS);
  });
  function lift(event) {
    var f = finger;
    if (!f || event.pointerId !== f.id) return;
    finger = null;
    clearTimeout(f.timer);
    if (f.key) {
      release(f.key, event.timeStamp, 'touch');
    } else if (!f.dragged && event.type === 'pointerup') {
      stroke('Space', f.at, event.timeStamp - f.at);
    }
  }
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);

  // The pad under the screen: each key down while a finger is on it.
  Array.prototype.forEach.call(document.querySelectorAll('#pad button'), function (button) {
    var code = button.dataset.code;
    button.addEventListener('pointerdown', function (event) {
      button.setPointerCapture(event.pointerId);
      press(code, event.timeStamp, 'pad');
    });
    var up = function (event) {
      release(code, event.timeStamp, 'pad');
    };
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    // Pressed from the keyboard or a screen reader, with no pointer down.
    button.addEventListener('click', function (event) {
      if (event.detail === 0) stroke(code, event.timeStamp, 80);
    });
    button.addEventListener('contextmenu', function (event) {
      event.preventDefault();
    });
  });
  // The pad and its hint where there is a finger to press it; a finger
  // needs no focus.
  var TOUCH_HINT = 'Drag: the text · tap: on from the title · PgUp PgDn Home End · next: ' +
                   'the next screen ';
  var touched = false;
  function touchable() {
    if (touched) return;
    touched = true;
    document.body.classList.add('touch');
    layout();
    showHint();
  }
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') touchable();
  }, true);

  // A notch of the wheel, or a trackpad's deltas adding up to one, is three
  // rows of Down or Up, as text viewers scroll.
  var NOTCH_PX = 50;
  var wheeled = 0;
  window.addEventListener('wheel', function (event) {
    // Ctrl and the wheel zoom, the browser's.
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    var dy = event.deltaMode === 0 ? event.deltaY : Math.sign(event.deltaY) * NOTCH_PX *
        (event.deltaMode === 1 ? Math.abs(event.deltaY) / 3 : 1);
    if (Math.sign(dy) !== Math.sign(wheeled)) wheeled = 0;
    wheeled += dy;
    if (Math.abs(wheeled) < NOTCH_PX) return;
    wheeled = 0;
    rowStroke(dy > 0 ? 'ArrowDown' : 'ArrowUp', event.timeStamp, 3);
  }, {passive: false});

  // --- the issue in words, for a reader who does not see the screen --------
  // The page holds a section for each screen (data-screen, the PC's number
  // of it); the live line names the one on show as the show moves on.
  var nowShowing = document.getElementById('now');
  function screen(number) {
    var section = document.querySelector('#words section[data-screen="' + number + '"]');
    if (!section) return;
    state.screen = section.querySelector('h2').textContent;
    // The end picture takes no key: the pad goes, and the room is the screen's.
    var last = section === document.querySelector('#words section:last-of-type');
    if (last !== document.body.classList.contains('ended')) {
      document.body.classList.toggle('ended', last);
      layout();
    }
    nowShowing.textContent = 'On the screen: ' + state.screen + '.';
    document.querySelectorAll('#words section').forEach(function (s) {
      if (s === section) {
        s.setAttribute('aria-current', 'true');
      } else {
        s.removeAttribute('aria-current');
      }
    });
  }

  // --- the page -------------------------------------------------------------
  function showHint() {
    if (state.stopped) {
      hint.firstChild.textContent = state.stopped + ' ';
    } else if (state.returned) {
      hint.firstChild.textContent = 'The end of the issue. ';
    } else if (touched) {
      hint.firstChild.textContent = TOUCH_HINT;
    } else if (!document.hasFocus() || !takesKeys(document.activeElement)) {
      hint.firstChild.textContent = 'Click or tap the screen to give it the keys. ';
    } else {
      hint.firstChild.textContent = keysHint;
    }
  }
  // Storage may be switched off, or the page framed without it.
  var fit = false;
  try {
    fit = localStorage.getItem('vantrel3-fit') === '1';
  } catch (e) {
    // the choice lasts the visit
  }
  // The picture in whole device pixels, and placed on them, so that no row
  // of dots comes out a device pixel taller than the next. Whole multiples
  // of the VGA's dots where they take two thirds of the width or more;
  // otherwise (a phone) as wide or as high as the room, nearest dot. The
  // toggle gives a 4:3 monitor's picture instead, as large as fits.
  function layout() {
    var box = area.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var roomW = Math.floor(box.width * ratio), roomH = Math.floor(box.height * ratio);
    var k = Math.floor(Math.min(roomW / WIDTH, roomH / HEIGHT));
    var whole = k >= 1 && WIDTH * k * 3 >= roomW * 2;
    var w, h;
    if (fit) {
      w = Math.min(roomW, Math.floor(roomH * 4 / 3));
      h = Math.round(w * 3 / 4);
    } else if (whole) {
      w = WIDTH * k;
      h = HEIGHT * k;
    } else {
      w = Math.min(roomW, Math.floor(roomH * WIDTH / HEIGHT));
      h = Math.round(w * HEIGHT / WIDTH);
    }
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
    canvas.style.left = Math.floor((roomW - w) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((roomH - h) / 2) / ratio + 'px';
    // Smoothed only as a large 4:3 picture, where nearest dots would make
    // rows of uneven height stand out.
    canvas.classList.toggle('dots', !fit || !whole);
    fitButton.setAttribute('aria-pressed', fit ? 'true' : 'false');
  }
  fitButton.addEventListener('click', function () {
    fit = !fit;
    try {
      localStorage.setItem('vantrel3-fit', fit ? '1' : '0');
    } catch (e) {
      // A page from a local folder may have no storage; the choice lasts the visit.
    }
    layout();
    canvas.focus();
  });
  againButton.addEventListener('click', function () {
    location.reload();
  });
  // A click or tap anywhere, on the hint and the buttons too, leaves the keys
  // with the screen or gives them back to it.
  document.addEventListener('pointerdown', function () {
    canvas.focus();
  });
  document.addEventListener('mousedown', function (event) {
    event.preventDefault();
  });
  // Read again offline: the service worker keeps the page's files. A page
  // from a folder, or from a host that is not a secure context, has none.
  // Its updates are looked for past the browser's HTTP cache.
  if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
    navigator.serviceWorker.register('service-worker.js', {updateViaCache: 'none'}).catch(function () {
      // the page works as before, online
    });
  }
  window.addEventListener('resize', layout);
  // Laid out as the page is first drawn, not before: the program starts
  // without waiting for the page's fonts and words.
  requestAnimationFrame(function () {
    if (navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches) touchable();
    layout();
    canvas.focus({preventScroll: true});
    showHint();
  });
  showHint();

  function returned() {
    state.returned = true;
    againButton.hidden = false;
    showHint();
  }
  // The first reason is the one that counts: others follow from it.
  function stopped(why) {
    if (state.stopped) return;
    state.stopped = 'The PC stopped: ' + (why || 'an error') + '.';
    againButton.hidden = false;
    showHint();
  }
  // A program that never ran did not get its .wasm. Opened from a folder,
  // browsers refuse to read it.
  function cannotStart(why) {
    if (state.stopped) return;
    state.stopped = location.protocol === 'file:'
        ? 'Opened from a folder, the page cannot load its program: serve the folder over ' +
              'HTTP (python3 -m http.server).'
        : 'The page cannot load its program (vantrel3.wasm): ' + why + '.';
    hint.title = state.stopped;
    showHint();
  }
  function failed(why) {
    if (!Module.calledRun) {
      cannotStart(why);
    } else {
      stopped(why);
    }
  }
  // Files of two builds: the page from one, this script from another (a host
  // that changed between them, an HTTP cache that kept one). The page and
  // its files are fetched again past the HTTP cache, and the page loaded
  // again, once; the program never starts here.
  var REFETCHED = 'vantrel3-refetched';
  function refetch(why) {
    var tried = '';
    try {
      tried = sessionStorage.getItem(REFETCHED) || '';
      sessionStorage.setItem(REFETCHED, BUILD);
    } catch (e) {
      tried = BUILD;  // no storage: no second try that could go round
    }
    if (tried === BUILD) {
      cannotStart(why);
      return;
    }
    state.stopped = 'A newer copy of the issue is ready: loading it.';
    showHint();
    var again = function () {
      location.reload();
    };
    var files = [location.href, 'vantrel3.js?v=' + vantrelProgram.pageBuild,
                 'vantrel3.wasm?v=' + BUILD];
    Promise.all(files.map(function (url) {
      return fetch(new URL(url, location.href), {cache: 'reload'});
    })).then(again, again);
  }
  // The browser brought the page back as it was left (back, then forward):
  // the canvas shows the frame it left, whatever the browser kept of it.
  window.addEventListener('pageshow', function (event) {
    if (!event.persisted) return;
    state.restored += 1;
    if (image) context.putImageData(image, 0, 0);
    layout();
    showHint();
  });
  // What the PC throws when it cannot go on reaches the page as a bare number.
  window.addEventListener('error', function (event) {
    failed(typeof event.error === 'number' ? 'a fault of the PC' : String(event.message));
  });

  return {
    refetch: refetch,
    state: state,
    sleep: sleep,
    nextKey: nextKey,
    picture: picture,
    screen: screen,
    returned: returned,
    stopped: stopped,
    failed: failed,
    cannotStart: cannotStart,
  };
})();

// The program as compiled above; fetched there so that a failure reaches
// the page.
Module.instantiateWasm = function (imports, receive) {
  if (!vantrelProgram.compiled) {
    vantrel.refetch('the page and its program are of two builds');
    return {};
  }
  var module = null;
  vantrelProgram.compiled
      .then(function (compiled) {
        module = compiled;
        return WebAssembly.instantiate(compiled, imports);
      })
      .then(function (instance) {
        receive(instance, module);
      }, function (why) {
        // Online, a .wasm of another build (its integrity fails) or none:
        // the page is fetched again, once.
        if (navigator.onLine && location.protocol !== 'file:') {
          vantrel.refetch(String(why));
        } else {
          vantrel.cannotStart(String(why));
        }
      });
  return {};
};

Module.onAbort = function (what) {
  vantrel.failed(String(what));
};
