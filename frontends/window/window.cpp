// The window front-end: the show in an SDL window in real time, the host's
// keys going to the PC's keyboard as they go down and come up.
#include "frontends/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "frontends/window/event_wait.h"
#include "frontends/window/keymap.h"
#include "frontends/window/screen.h"
#include "frontends/window/signals.h"
#include "frontends/window/x11_watch.h"
#include "pc/machine.h"

namespace window {

namespace {

using pc::Machine;

// The run ends when a signal comes or the window is gone, as when switched off.
void end_if_over(const X11Watch& watch) {
  if (signals::termination() != 0) throw pc::RunEnded(pc::RunEnded::Reason::PowerOff, "");
  if (watch.gone()) throw pc::RunEnded(pc::RunEnded::Reason::PowerOff, "the window has gone");
}

bool is_redraw(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

class WindowFrontend : public pc::Frontend {
 public:
  WindowFrontend(Screen& screen, EventWait& events, X11Watch& watch)
      : screen_(screen), events_(events), watch_(watch) {}

  void present(const pc::Frame& frame) override {
    // When the next frame is over as well, the machine is catching up and
    // hands it over at once: show only the last of such a run.
    const Machine& m = Machine::get();
    if (m.machine_time(Machine::host_ns()) >= pc::frame_start_ns(frame.number + 2)) return;
    screen_.show(frame);
  }

  void wait(int64_t deadline_ns) override {
    SDL_Event event;
    if (events_.next(deadline_ns, event)) {
      handle(event);
      poll();
    }
    end_if_over(watch_);
  }

  void poll() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    end_if_over(watch_);
  }

 private:
  void handle(const SDL_Event& e) {
    watch_.look_at(e);
    if (e.type == SDL_QUIT) {
      throw pc::RunEnded(pc::RunEnded::Reason::PowerOff, "the window was closed");
    }
    if (is_redraw(e)) screen_.redraw();
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    // The X server's own time of the key, where there is one: how long a
    // key was down does not depend on when this program got to read it.
    uint32_t server_ms = 0;
    const bool server_time = watch_.take_key_time(server_ms);
    // The keyboard repeats a held key itself; SDL's repeats are not keys.
    if (e.key.repeat) return;
    pc::Key key{};
    if (!pc_key(e.key.keysym.scancode, key)) return;
    Machine& m = Machine::get();
    Down& d = down_[key.extended][key.code & 0x7F];
    const uint32_t stamp = server_time ? server_ms : e.key.timestamp;
    if (e.type == SDL_KEYDOWN) {
      d = {m.input_time(), stamp, server_time};
      m.keyboard().press(key, d.at);
    } else {
      // The key is down as long as the events' own times say, however late
      // either was read: a release read late, when the host woke late and
      // the machine is still catching up, goes where the machine is, not
      // where the host is.
      if (d.server_time == server_time) {
        const int64_t held = int64_t{uint32_t(stamp - d.timestamp)} * 1'000'000;
        m.keyboard().release(key, std::max(m.now(), d.at + held));
      } else {
        m.keyboard().release(key, m.input_time());
      }
    }
  }

  struct Down {
    int64_t at = 0;            // machine time of the press
    uint32_t timestamp = 0;    // the press event's own time, ms
    bool server_time = false;  // that time is the X server's
  };
  Down down_[2][128] = {};
  Screen& screen_;
  EventWait& events_;
  X11Watch& watch_;
};

// What DOS does once the program has returned: the screen stays as it was
// left, the cursor blinking, until a key goes down or the window closes.
// Returns false when the window has gone meanwhile.
bool after_return(Machine& m, Screen& screen, EventWait& events, X11Watch& watch) {
  const int64_t host_origin = Machine::host_ns() - m.machine_time(Machine::host_ns());
  pc::Frame frame = m.snapshot();
  for (;;) {
    frame.number = pc::frame_at_ns(m.machine_time(Machine::host_ns()));
    screen.show(frame);
    const int64_t next = host_origin + pc::frame_start_ns(frame.number + 1);
    SDL_Event e;
    while (events.next(next, e)) {
      watch.look_at(e);
      if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && !e.key.repeat)) return true;
      if (is_redraw(e)) screen.redraw();
    }
    if (signals::termination() != 0) return true;
    if (watch.gone()) return false;
  }
}

int run(const std::function<void()>& program) {
  Screen screen;
  std::string error;
  if (!screen.open(error)) {
    std::fprintf(stderr,
                 "vantrel3: cannot open a window (%s); --window needs a display, such as "
                 "DISPLAY for X11\n",
                 error.c_str());
    return 1;
  }
  X11Watch watch(screen.sdl_window());
  EventWait events(screen.sdl_window());
  WindowFrontend frontend(screen, events, watch);
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  options.frontend = &frontend;
  pc::Machine& machine = pc::Machine::boot(options);
  pc::Machine::Result result{pc::Machine::Outcome::PowerOff, ""};
  if (signals::termination() == 0) result = machine.run(program);
  bool gone = watch.gone();
  if (result.outcome == pc::Machine::Outcome::Returned &&
      !after_return(machine, screen, events, watch)) {
    gone = true;
  }
  if (signals::termination() != 0) return 0;  // the caller dies of it
  // The window went away under the show: as when the terminal does.
  if (gone) {
    std::fprintf(stderr, "vantrel3: the window has gone\n");
    return 1;
  }
  switch (result.outcome) {
    case pc::Machine::Outcome::Returned:
    case pc::Machine::Outcome::PowerOff:  // the window was closed
      return 0;
    default:
      std::fprintf(stderr, "vantrel3: %s\n", result.message.c_str());
      return pc::exit_status(result.outcome);
  }
}

}  // namespace

}  // namespace window

int run_in_window(const std::function<void()>& program) {
  // Our own handlers, not SDL's (which make the signal a closed window).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  window::signals::install();
  const int status = window::run(program);  // the window is closed by now
  if (const int sig = window::signals::termination()) window::signals::die_of(sig);
  return status;
}
