/*
 * Measures how long a key was held from the timestamps in X key events, so delays in this process
 * do not count. listen opens the connection and selects the window's key events; next_hold then
 * reads that connection's queue. With no display open, next_hold returns -1 at once.
 */
#include "tests/window/x_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

namespace {

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1'000'000;
}

}  // namespace

struct KeyTimes::State {
  ::Display* display = nullptr;
};

KeyTimes::KeyTimes() : state_(std::make_unique<State>()) {}

KeyTimes::~KeyTimes() {
  if (state_->display) XCloseDisplay(state_->display);
}

bool KeyTimes::listen(const std::string& display, unsigned long window, std::string& error) {
  state_->display = XOpenDisplay(display.c_str());
  if (!state_->display) {
    error = "cannot open display " + display;
    return false;
  }
  // The server's own repeats of a held key come as presses alone, not as a
  // release and a press at the same time.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(state_->display, True, &supported);
  if (!supported) {
    error = "the X server cannot tell its repeats from releases";
    return false;
  }
  XSelectInput(state_->display, window, KeyPressMask | KeyReleaseMask);
  // Waits until the server has handled the selection, so keys pressed after this returns are
  // reported.
  XSync(state_->display, False);
  return true;
}

long KeyTimes::next_hold(double seconds) {
  ::Display* x = state_->display;
  if (!x) return -1;
  const long long end = now_ms() + static_cast<long long>(seconds * 1000);
  bool down = false;
  unsigned key = 0;
  Time pressed = 0;
  for (;;) {
    while (XPending(x) > 0) {
      XEvent e;
      XNextEvent(x, &e);
      // Until the first key comes up, other presses and its own repeats are skipped.
      if (e.type == KeyPress && !down) {
        down = true;
        key = e.xkey.keycode;
        // The difference is cut to 32 bits, so a press at 4294967290 and a release at 4 give 10.
        pressed = e.xkey.time;
      } else if (e.type == KeyRelease && down && e.xkey.keycode == key) {
        // Server time is in ms and wraps after 49 days.
        return static_cast<long>(static_cast<unsigned>(e.xkey.time - pressed));
      }
    }
    const long long left = end - now_ms();
    if (left <= 0) return -1;
    // Xlib may already hold events that no longer make the socket readable, hence the drain before
    // this wait.
    pollfd p{ConnectionNumber(x), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}
