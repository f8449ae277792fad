/*
 * Asks a window to close by sending it WM_DELETE_WINDOW. The Xlib work runs in a forked child,
 * whose exit status carries the result of send_close back to close_window, so a stalled connection
 * can be killed at the time limit. Success means the server accepted the message, not that the
 * window has closed.
 */
#include "tests/window/x_close.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

bool refused = false;

int note_error(Display*, XErrorEvent*) {
  refused = true;  // instead of Xlib's print and exit
  return 0;
}

// 0 sent, 1 no display, 2 refused (no such window).
int send_close(const std::string& display, unsigned long window) {
  XSetErrorHandler(note_error);
  ::Display* x = XOpenDisplay(display.c_str());
  if (!x) return 1;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &e);
  // Waits until the server has handled the send, so that an error reaches note_error before
  // refused is read.
  XSync(x, False);
  XCloseDisplay(x);
  return refused ? 2 : 0;
}

}  // namespace

bool close_window(const std::string& display, unsigned long window, double seconds,
                  std::string& error) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    _exit(send_close(display, window));
  }
  if (pid < 0) {
    error = "cannot fork";
    return false;
  }
  int status = 0;
  for (int waited_ms = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited_ms) {
    // Each pass sleeps at least 1 ms: with seconds at 5, the child is killed on reaching 5001.
    if (waited_ms > seconds * 1000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      error = "sending WM_DELETE_WINDOW hung";
      return false;
    }
    const timespec ms{0, 1'000'000};
    nanosleep(&ms, nullptr);
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 1) error = "cannot open display " + display;
  if (code == 2) error = "the X server refused WM_DELETE_WINDOW (no such window?)";
  if (code != 0 && code != 1 && code != 2) error = "the sender died";
  return code == 0;
}
