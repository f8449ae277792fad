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
    lateAtHide: 0,     // ms its wake was overdue then (a loaded browser's timer)
    wentOnAt: -1,      // its first once the page was shown again
    wentOnLate: 0,     // ms from being shown to that frame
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
    if (state.wentOnAt === -2) {
      state.wentOnAt = frame;
      state.wentOnLate = performance.now() - shownAt;
    }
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
  var wake = null, timer = 0, wakeDue = 0;
  var hiddenAt = document.hidden ? performance.now() : -1;  // while hidden
  var shownAt = 0;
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
    wakeDue = performance.now() + ms;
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
      state.lateAtHide = wake ? Math.max(0, performance.now() - wakeDue) : 0;
      clearTimeout(timer);
    } else if (hiddenAt >= 0) {
      stood += performance.now() - hiddenAt;
      state.stood += performance.now() - hiddenAt;
      hiddenAt = -1;
      shownAt = performance.now();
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
  // How a flick coasts on: as touch scrolling in Chromium does, slowing down
  // at 2100 CSS px/s² from the finger's speed (a scrollable box flicked at
  // 0.5 to 3 px/ms: 2060 to 2350 px/s²). Slower than this at the lift, the
  // finger rested.
  var SLOWING = 2100 / 1e6;  // CSS px/ms²
  var FLICK = 0.25;          // CSS px/ms
  var SPEED_MS = 80;         // the finger's speed at the lift, over its last moves
  // Every finger on the screen or around it, by id: where it is.
  var fingers = new Map();
  var finger = null;  // the one that scrolls
  var pinch = null;   // two that zoom and pan
  var coast = 0;      // the flick's animation frame
  var lastTap = -1;
  state.holds = [];   // [sign, frame] of the first holds the PC made for fingers
  state.flicks = [];  // [ms since the page's start, CSS px/ms] of the first flicks
  function fingerHold(sign, frame) {
    if (state.holds.length < 500) state.holds.push([sign, frame]);
  }
  // A row of text on the screen, CSS px, as large as it shows.
  function rowHeight() {
    return canvas.getBoundingClientRect().height * 16 / HEIGHT;
  }
  // The text goes the finger's way: the rows it wants, up the document
  // positive. The PC holds Down (or Up) for them, and knows how far it got.
  function wantRows(f, rows) {
    if (rows === f.rows) return;
    f.rows = rows;
    passKey({down: false, code: 'touch', finger: rows, time: performance.now()});
  }
  function stopCoast() {
    if (!coast) return false;
    cancelAnimationFrame(coast);
    coast = 0;
    return true;
  }
  // A finger down stops the text where it is, and moves it from there.
  function fingerDown(event) {
    var stopped = stopCoast();
    finger = {id: event.pointerId, y0: event.clientY, x0: event.clientX, far: 0, rows: 0,
              row: rowHeight(), at: event.timeStamp, stopped: stopped,
              moves: [[event.timeStamp, event.clientY]]};
    passKey({down: true, code: 'touch', finger: 0, time: event.timeStamp});
  }
  function fingerMove(f, event) {
    var dy = event.clientY - f.y0;
    f.far = Math.max(f.far, Math.hypot(event.clientX - f.x0, dy));
    f.moves.push([event.timeStamp, event.clientY]);
    while (f.moves.length > 2 && f.moves[1][0] < event.timeStamp - SPEED_MS) f.moves.shift();
    wantRows(f, Math.round(-dy / f.row));
  }
  // Lifted while it moved, the text coasts on, slowing down.
  function fingerUp(event) {
    var f = finger;
    finger = null;
    if (event.type !== 'pointerup') return;
    fingerMove(f, event);
    // A touch that moved less than half a row is a tap: Space, the show's
    // "any key" that no document takes; zoomed in, a second one fits it.
    if (f.far < f.row / 2) {
      if (f.stopped) return;
      if (lastTap >= 0 && event.timeStamp - lastTap < 300 && zoom.scale > 1) {
        fitScreen();
        lastTap = -1;
      } else {
        lastTap = event.timeStamp;
      }
      stroke('Space', f.at, event.timeStamp - f.at);
      return;
    }
    var first = f.moves[0];
    var span = event.timeStamp - first[0];
    var speed = span > 0 ? (event.clientY - first[1]) / span : 0;
    if (Math.abs(speed) < FLICK) return;
    var start = performance.now();
    if (state.flicks.length < 50) state.flicks.push([start, speed]);
    var from = event.clientY - f.y0;
    finger = f;
    var step = function () {
      var t = Math.min(performance.now() - start, Math.abs(speed) / SLOWING);
      var y = from + speed * t - Math.sign(speed) * SLOWING * t * t / 2;
      wantRows(f, Math.round(-y / f.row));
      if (t < Math.abs(speed) / SLOWING) {
        coast = requestAnimationFrame(step);
      } else {
        coast = 0;
        finger = null;
      }
    };
    coast = requestAnimationFrame(step);
  }
  document.addEventListener('visibilitychange', function () {
    if (document.hidden && stopCoast()) finger = null;
  });

  // Zoom: a pinch on or around the screen enlarges it, nearest dot, up to
  // a row as tall as body text; two fingers pan it; a double tap fits it
  // again. The page itself never zooms.
  var ROW_MOST = 16;  // CSS px
  var zoom = {scale: 1, x: 0, y: 0};
  var turn = document.getElementById('turn');
  function showZoom() {
    var base = canvas.offsetHeight * 16 / HEIGHT;
    var most = Math.max(1, ROW_MOST / base);
    zoom.scale = Math.min(Math.max(zoom.scale, 1), most);
    // As large as the room or larger, the screen covers it; smaller, it
    // stays within it.
    var keep = function (at, size, left, room) {
      var lo = Math.min(room - left - size * zoom.scale, -left);
      var hi = Math.max(room - left - size * zoom.scale, -left);
      return Math.min(Math.max(at, lo), hi);
    };
    zoom.x = keep(zoom.x, canvas.offsetWidth, canvas.offsetLeft, area.clientWidth);
    zoom.y = keep(zoom.y, canvas.offsetHeight, canvas.offsetTop, area.clientHeight);
    canvas.style.transformOrigin = '0 0';
    canvas.style.transform = zoom.scale === 1 && zoom.x === 0 && zoom.y === 0 ? ''
        : 'translate(' + zoom.x + 'px, ' + zoom.y + 'px) scale(' + zoom.scale + ')';
    // Held upright, a phone shows the screen small: sideways it is larger.
    if (turn) turn.hidden = !touched || innerWidth >= innerHeight || zoom.scale > 1;
  }
  function fitScreen() {
    zoom = {scale: 1, x: 0, y: 0};
    showZoom();
  }
  function twoFingers() {
    var p = Array.from(fingers.values());
    var box = area.getBoundingClientRect();
    return {x: (p[0].x + p[1].x) / 2 - box.left, y: (p[0].y + p[1].y) / 2 - box.top,
            apart: Math.max(Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y), 1)};
  }
  function pinchStart() {
    var m = twoFingers();
    // The point of the screen between the fingers, in its own CSS px.
    pinch = {apart: m.apart, scale: zoom.scale,
             u: (m.x - canvas.offsetLeft - zoom.x) / zoom.scale,
             v: (m.y - canvas.offsetTop - zoom.y) / zoom.scale};
  }
  function pinchMove() {
    var m = twoFingers();
    zoom.scale = pinch.scale * m.apart / pinch.apart;
    showZoom();
    // The same point stays between the fingers.
    zoom.x = m.x - canvas.offsetLeft - pinch.u * zoom.scale;
    zoom.y = m.y - canvas.offsetTop - pinch.v * zoom.scale;
    showZoom();
  }
  window.addEventListener('resize', showZoom);

  area.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'mouse') return;
    area.setPointerCapture(event.pointerId);
    fingers.set(event.pointerId, {x: event.clientX, y: event.clientY});
    if (fingers.size === 1) {
      fingerDown(event);
    } else if (fingers.size === 2) {
      // A second finger makes it a pinch: the first scrolls no more.
      finger = null;
      pinchStart();
    }
  });
  area.addEventListener('pointermove', function (event) {
    var p = fingers.get(event.pointerId);
    if (!p) return;
    p.x = event.clientX;
    p.y = event.clientY;
    if (pinch && fingers.size >= 2) {
      pinchMove();
    } else if (finger && finger.id === event.pointerId && !coast) {
      fingerMove(finger, event);
    }
  });
  function lift(event) {
    if (!fingers.delete(event.pointerId)) return;
    if (finger && finger.id === event.pointerId && !coast) fingerUp(event);
    if (fingers.size < 2) pinch = null;
  }
  area.addEventListener('pointerup', lift);
  area.addEventListener('pointercancel', lift);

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
    showZoom();
  }
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') touchable();
  }, true);

  // A notch of the wheel is three rows of Down or Up, as text viewers
  // scroll; a trackpad's deltas add up to rows, what is left over kept for
  // the next, until the wheel turns the other way.
  var NOTCH_PX = 50;
  var wheeled = 0;  // in thirds of a CSS px
  window.addEventListener('wheel', function (event) {
    // Ctrl and the wheel zoom, the browser's.
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    var dy = event.deltaMode === 0 ? event.deltaY : Math.sign(event.deltaY) * NOTCH_PX *
        (event.deltaMode === 1 ? Math.abs(event.deltaY) / 3 : 1);
    if (Math.sign(dy) !== Math.sign(wheeled)) wheeled = 0;
    wheeled += dy * 3;
    var rows = Math.trunc(wheeled / NOTCH_PX);
    if (rows === 0) return;
    wheeled -= rows * NOTCH_PX;
    rowStroke(rows > 0 ? 'ArrowDown' : 'ArrowUp', event.timeStamp, Math.abs(rows));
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
    fingerHold: fingerHold,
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
