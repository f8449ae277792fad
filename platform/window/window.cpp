// The window front-end: the show in an SDL window in real time, the host's
// keys going to the PC's keyboard as they go down and come up.
#include <SDL2/SDL.h>
#include <time.h>

#include <cstdio>

#include "platform/frontends.h"
#include "platform/machine.h"
#include "platform/window/keymap.h"
#include "platform/window/screen.h"

namespace window {

namespace {

using pc::Machine;

// Waits for an event until the host clock reaches deadline_ns; false if none came.
bool wait_event(int64_t deadline_ns, SDL_Event& event) {
  for (;;) {
    if (SDL_PollEvent(&event)) return true;
    const int64_t left = deadline_ns - Machine::host_ns();
    if (left <= 0) return false;
    if (left < 1'000'000) {
      // SDL counts in whole milliseconds; sleep off the rest.
      const timespec ts{static_cast<time_t>(deadline_ns / 1'000'000'000),
                        static_cast<long>(deadline_ns % 1'000'000'000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
      return SDL_PollEvent(&event) == 1;
    }
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left / 1'000'000))) return true;
  }
}

bool is_redraw(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

class WindowFrontend : public pc::Frontend {
 public:
  explicit WindowFrontend(Screen& screen) : screen_(screen) {}

  void present(const pc::Frame& frame) override {
    // When the next frame is over as well, the machine is catching up and
    // hands it over at once: show only the last of such a run.
    const Machine& m = Machine::get();
    if (m.machine_time(Machine::host_ns()) >= pc::frame_start_ns(frame.number + 2)) return;
    screen_.show(frame);
  }

  void wait(int64_t deadline_ns) override {
    SDL_Event event;
    if (!wait_event(deadline_ns, event)) return;
    handle(event);
    poll();
  }

  void poll() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
  }

 private:
  void handle(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
      throw pc::RunEnded(pc::RunEnded::Reason::PowerOff, "the window was closed");
    }
    if (is_redraw(e)) screen_.redraw();
    // The keyboard repeats a held key itself; SDL's repeats are not keys.
    if ((e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) || e.key.repeat) return;
    pc::Key key{};
    if (!pc_key(e.key.keysym.scancode, key)) return;
    Machine& m = Machine::get();
    if (e.type == SDL_KEYDOWN) {
      m.keyboard().press(key, m.input_time());
    } else {
      m.keyboard().release(key, m.input_time());
    }
  }

  Screen& screen_;
};

// What DOS does once the program has returned: the screen stays as it was
// left, the cursor blinking, until a key goes down or the window closes.
void after_return(Machine& m, Screen& screen) {
  const int64_t host_origin = Machine::host_ns() - m.machine_time(Machine::host_ns());
  pc::Frame frame = m.snapshot();
  for (;;) {
    frame.number = pc::frame_at_ns(m.machine_time(Machine::host_ns()));
    screen.show(frame);
    const int64_t next = host_origin + pc::frame_start_ns(frame.number + 1);
    SDL_Event e;
    while (wait_event(next, e)) {
      if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && !e.key.repeat)) return;
      if (is_redraw(e)) screen.redraw();
    }
  }
}

}  // namespace

}  // namespace window

int run_in_window(const std::function<void()>& program) {
  window::Screen screen;
  std::string error;
  if (!screen.open(error)) {
    std::fprintf(stderr,
                 "vantrel3: cannot open a window (%s); --window needs a display, such as "
                 "DISPLAY for X11\n",
                 error.c_str());
    return 1;
  }
  window::WindowFrontend frontend(screen);
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  options.frontend = &frontend;
  pc::Machine& machine = pc::Machine::boot(options);
  const pc::Machine::Result result = machine.run(program);
  switch (result.outcome) {
    case pc::Machine::Outcome::Returned:
      window::after_return(machine, screen);
      return 0;
    case pc::Machine::Outcome::PowerOff:
      return 0;
    default:
      std::fprintf(stderr, "vantrel3: %s\n", result.message.c_str());
      return result.outcome == pc::Machine::Outcome::Reset ? 4 : 5;
  }
}
