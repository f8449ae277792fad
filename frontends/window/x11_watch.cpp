#include "frontends/window/x11_watch.h"

#include <SDL2/SDL_syswm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace window {

namespace {

// One window per process: the handler Xlib calls has no context of its own.
::Window watched = 0;
bool destroyed = false;
int (*previous_handler)(Display*, XErrorEvent*) = nullptr;
bool installed = false;

int on_error(Display* display, XErrorEvent* e) {
  // What is sent for the window after it has gone fails; that is expected.
  if (destroyed || (e->error_code == BadWindow && e->resourceid == watched)) {
    destroyed = true;
    return 0;
  }
  return previous_handler ? previous_handler(display, e) : 0;
}

int on_connection_lost(Display*) {
  std::fputs("vantrel3: the connection to the display was lost\n", stderr);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

X11Watch::X11Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched = info.info.x11.window;
  destroyed = false;
  // The handler stays for good: SDL_Quit, after us, still sends for the window.
  previous_handler = XSetErrorHandler(on_error);
  XSetIOErrorHandler(on_connection_lost);
  installed = true;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11Watch::gone() const {
  return installed && destroyed;
}

void X11Watch::look_at(const SDL_Event& event) {
  if (!installed || event.type != SDL_SYSWMEVENT) return;
  const SDL_SysWMmsg* m = event.syswm.msg;
  if (m && m->subsystem == SDL_SYSWM_X11 && m->msg.x11.event.type == DestroyNotify &&
      m->msg.x11.event.xdestroywindow.window == watched) {
    destroyed = true;
  }
}

}  // namespace window
