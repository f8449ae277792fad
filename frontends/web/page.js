// The page around the PC: the canvas and how large it is, the keys as they
// go down and up, the sleeps of the PC, and the state a reader (or a test)
// sees. web.cpp calls it through library.js.
var vantrel = (function () {
  var WIDTH = 720, HEIGHT = 400;
  var canvas = document.getElementById('screen');
  var area = document.getElementById('area');
  var hint = document.getElementById('hint');
  var keysHint = hint.firstChild.textContent;
  var fitButton = document.getElementById('fit');
  var againButton = document.getElementById('again');
  var context = canvas.getContext('2d', {alpha: false});

  var state = {
    frame: -1,         // the PC's number of the frame on the canvas
    draws: 0,          // pictures put on the canvas
    drawLog: [],       // [frame, ms since the page's start] of the first ones
    firstFrameAt: -1,  // ms since the page's start
    lastDrawAt: -1,
    lastKeyAt: -1,     // ms since the page's start
    keys: [],          // the first key events passed on to the PC
    returned: false,
    stopped: '',
    screen: '',        // the name of the screen on show, as the page says it
  };

  // --- pictures: the newest one at the display's next refresh -------------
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
    context.putImageData(image, 0, 0);
    var now = performance.now();
    state.frame = p.frame;
    state.draws += 1;
    if (state.drawLog.length < 500) state.drawLog.push([p.frame, now]);
    if (state.firstFrameAt < 0) state.firstFrameAt = now;
    state.lastDrawAt = now;
  }
  function picture(heap, at, frame) {
    if (!pending) requestAnimationFrame(draw);
    pending = {heap: heap, at: at, frame: frame};
  }

  // --- sleeps of the PC -----------------------------------------------------
  var wake = null, timer = 0;
  function wakeNow() {
    if (!wake) return;
    var w = wake;
    wake = null;
    clearTimeout(timer);
    w();
  }
  function sleep(ms, wakeUp) {
    wake = wakeUp;
    timer = setTimeout(wakeNow, ms);
  }

  // --- keys: positions down and up, the browser's own repeats left out ----
  var keys = [];
  var down = new Set();
  function passKey(key) {
    // When the page took it, which is when the PC gets it.
    key.seen = state.lastKeyAt = performance.now();
    keys.push(key);
    if (state.keys.length < 500) state.keys.push(key);
    wakeNow();
  }
  function passOn(event) {
    // Moving focus on, the browser's own shortcuts and the function keys
    // stay the browser's; the show needs none of them.
    return event.code === 'Tab' || /^F\d+$/.test(event.code) || event.ctrlKey || event.metaKey;
  }
  canvas.addEventListener('keydown', function (event) {
    if (!passOn(event)) event.preventDefault();
    if (event.repeat || down.has(event.code)) return;
    down.add(event.code);
    passKey({down: true, code: event.code, time: event.timeStamp});
  });
  canvas.addEventListener('keyup', function (event) {
    if (!passOn(event)) event.preventDefault();
    if (!down.delete(event.code)) return;
    passKey({down: false, code: event.code, time: event.timeStamp});
  });
  // Keys held when the canvas loses the focus never see their release.
  canvas.addEventListener('blur', function () {
    var now = performance.now();
    var held = Array.from(down);
    down.clear();
    held.forEach(function (code) {
      passKey({down: false, code: code, time: now});
    });
    showHint();
  });
  canvas.addEventListener('focus', showHint);
  function nextKey() {
    return keys.shift();
  }

  // --- the issue in words, for a reader who does not see the screen --------
  // The page holds a section for each screen (data-screen, the PC's number
  // of it); the live line names the one on show as the show moves on.
  var nowShowing = document.getElementById('now');
  function screen(number) {
    var section = document.querySelector('#words section[data-screen="' + number + '"]');
    if (!section) return;
    state.screen = section.querySelector('h2').textContent;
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
    } else if (document.activeElement !== canvas) {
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
  function layout() {
    var box = area.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var w, h;
    var k = Math.floor(Math.min(box.width * ratio / WIDTH, box.height * ratio / HEIGHT));
    if (fit || k < 1) {
      // As a 4:3 monitor shows it, as large as the window allows.
      w = Math.min(box.width, box.height * 4 / 3);
      h = w * 3 / 4;
    } else {
      w = WIDTH * k / ratio;
      h = HEIGHT * k / ratio;
    }
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.classList.toggle('dots', !fit && k >= 1);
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
  if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
    navigator.serviceWorker.register('service-worker.js').catch(function () {
      // the page works as before, online
    });
  }
  window.addEventListener('resize', layout);
  layout();
  canvas.focus();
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
  // What the PC throws when it cannot go on reaches the page as a bare number.
  window.addEventListener('error', function (event) {
    failed(typeof event.error === 'number' ? 'a fault of the PC' : String(event.message));
  });

  return {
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

// The program comes from vantrel3.wasm beside this script, fetched here so
// that a failure reaches the page, whatever type the host gives the file.
Module.instantiateWasm = (function (wasm) {
  return function (imports, receive) {
    fetch(wasm)
        .then(function (response) {
          if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
          return response.arrayBuffer();
        })
        .then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        })
        .then(function (result) {
          receive(result.instance);
        }, function (why) {
          vantrel.cannotStart(String(why));
        });
    return {};
  };
})(new URL('vantrel3.wasm', document.currentScript.src).href);

Module.onAbort = function (what) {
  vantrel.failed(String(what));
};
