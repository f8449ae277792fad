// Waiting for the window system: for an event, or until a time on the host clock.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace window {

class EventWait {
 public:
  explicit EventWait(SDL_Window* window);
  // Waits for an event until the host clock reaches deadline_ns; false if
  // none came, or a signal ended the show.
  bool next(int64_t deadline_ns, SDL_Event& event);

 private:
  int fd_ = -1;  // the X server connection, when there is one
};

}  // namespace window
