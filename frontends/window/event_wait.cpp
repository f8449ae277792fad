#include "frontends/window/event_wait.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <time.h>

#include "frontends/common/signals.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace window {

namespace signals = frontends::signals;

// On X11 we sleep on the connection ourselves: SDL's own timed wait sends
// itself wake-up messages from a second connection, and one that reaches the
// server after the window is gone is a fatal X error at SDL_Quit.
EventWait::EventWait(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    fd_ = ConnectionNumber(info.info.x11.display);
  }
}

bool EventWait::next(int64_t deadline_ns, SDL_Event& event) {
  for (;;) {
    // Pumping reads all the connection holds, so a quiet socket means no events.
    if (SDL_PollEvent(&event)) return true;
    const int64_t left = deadline_ns - pc::Machine::host_ns();
    if (left <= 0 || signals::termination() != 0) return false;
    if (fd_ >= 0) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
      const timespec ts = pc::to_timespec(left);
      ppoll(p, p[1].fd >= 0 ? 2 : 1, &ts, nullptr);
      continue;
    }
    if (left < 1'000'000) {
      // SDL counts in whole milliseconds; sleep off the rest.
      const timespec ts = pc::to_timespec(deadline_ns);
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
      return SDL_PollEvent(&event) == 1;
    }
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left / 1'000'000))) return true;
  }
}

}  // namespace window
