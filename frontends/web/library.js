// The calls the PC's side makes to the page (web.cpp); the page itself is
// in page.js, as `vantrel`.
mergeInto(LibraryManager.library, {
  web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      vantrel.sleep(ms, wakeUp);
    });
  },
  web_next_key: function (code, size, time, rows) {
    var key = vantrel.nextKey();
    if (!key) return 0;
    stringToUTF8(key.code, code, size);
    HEAPF64[time >> 3] = key.time;
    HEAP32[rows >> 2] = key.rows || key.finger || 0;
    if (key.finger !== undefined) return key.down ? 5 : 4;
    if (key.rows) return 3;
    return key.down ? 1 : 2;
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
