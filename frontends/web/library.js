// The calls the PC's side makes to the page (web.cpp); the page itself is
// in page.js, as `vantrel`.
mergeInto(LibraryManager.library, {
  web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      vantrel.sleep(ms, wakeUp);
    });
  },
  // The numbers of web.cpp's PageInput.
  web_next_key: function (code, size, time, rows) {
    var NO_INPUT = 0, KEY_DOWN = 1, KEY_UP = 2, KEY_STROKE = 3, FINGER_MOVED = 4, FINGER_DOWN = 5;
    var key = vantrel.nextKey();
    if (!key) return NO_INPUT;
    stringToUTF8(key.code, code, size);
    HEAPF64[time >> 3] = key.time;
    HEAP32[rows >> 2] = key.rows || key.finger || 0;
    if (key.finger !== undefined) return key.down ? FINGER_DOWN : FINGER_MOVED;
    if (key.rows) return KEY_STROKE;
    return key.down ? KEY_DOWN : KEY_UP;
  },
  web_picture: function (rgba, frame, x, y, w, h) {
    vantrel.picture(HEAPU8, rgba, frame, {x: x, y: y, right: x + w, bottom: y + h});
  },
  web_finger_hold: function (sign, frame) {
    vantrel.fingerHold(sign, frame);
  },
  web_screen: function (number) {
    vantrel.screen(number);
  },
  web_returned: function () {
    vantrel.returned();
  },
  web_stopped: function (why) {
    vantrel.stopped(UTF8ToString(why));
  },
});
