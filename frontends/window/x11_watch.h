// Watches the window on X11 for being destroyed under us (by another
// client: xdotool windowclose, a killed window manager): the requests that
// still name it fail, and without this Xlib prints them raw and exits.
#pragma once

#include <SDL2/SDL.h>

namespace window {

class X11Watch {
 public:
  // Nothing to watch where the window is not on X11.
  explicit X11Watch(SDL_Window* window);
  X11Watch(const X11Watch&) = delete;
  X11Watch& operator=(const X11Watch&) = delete;

  // True once the X server has said the window is no more.
  bool gone() const;
  // An event SDL passed on from X (SDL_SYSWMEVENT): a DestroyNotify for the window.
  void look_at(const SDL_Event& event);
};

}  // namespace window
