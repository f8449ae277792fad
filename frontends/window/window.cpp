// The window front-end: the show in an SDL window in real time, the host's
// keys going to the PC's keyboard as they go down and come up.
#include "frontends/window/window.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "files/files.h"
#include "frontends/common/end_screen.h"
#include "frontends/common/host_keys.h"
#include "frontends/common/rest.h"
#include "frontends/common/run_show.h"
#include "frontends/common/signals.h"
#include "frontends/raster/png.h"
#include "frontends/raster/raster.h"
#include "frontends/window/event_wait.h"
#include "frontends/window/keymap.h"
#include "frontends/window/screen.h"
#include "frontends/window/x11_watch.h"
#include "pc/machine.h"

namespace window {

namespace {

using pc::Machine;
namespace signals = frontends::signals;

// The run ends when a signal comes or the window is gone, as when switched off.
void end_if_over(const X11Watch& watch) {
  if (signals::termination() != 0) throw pc::RunEnded(pc::RunEnded::Reason::Stopped, "");
  if (watch.gone()) throw pc::RunEnded(pc::RunEnded::Reason::DisplayGone, "the window has gone");
}

bool is_redraw(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

// The screen as a PNG in the folder the show was started from, under the
// first free name from vantrel3_000.png to vantrel3_999.png.
void save_screenshot(const Screen& screen) {
  std::string name;
  for (int n = 0; n < 1000 && name.empty(); ++n) {
    char candidate[32];
    std::snprintf(candidate, sizeof candidate, "vantrel3_%03d.png", n);
    struct stat st;
    if (lstat(candidate, &st) != 0 && errno == ENOENT) name = candidate;
  }
  if (name.empty()) {
    std::fprintf(stderr,
                 "vantrel3: no screenshot: vantrel3_000.png to vantrel3_999.png are all taken\n");
    return;
  }
  std::string png, error;
  if (!raster::encode_png(screen.shown(), png, error)) {
    std::fprintf(stderr, "vantrel3: no screenshot: %s\n", error.c_str());
    return;
  }
  if (const std::string fault = files::write(name, png); !fault.empty()) {
    std::fprintf(stderr, "vantrel3: %s\n", fault.c_str());
  }
}

// The keys the window keeps for itself: each from its press to its release,
// the repeats between.
class WindowKeys {
 public:
  explicit WindowKeys(Screen& screen) : screen_(screen) {}
  // True when the event is one of these keys, done here.
  bool take(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
    const SDL_Scancode code = e.key.keysym.scancode;
    if (e.type == SDL_KEYUP) return held_.erase(code) > 0;
    if (held_.count(code)) return true;
    if (e.key.repeat) return false;
    switch (window_key(code, e.key.keysym.mod)) {
      case WindowKey::none:
        return false;
      case WindowKey::full_screen:
        screen_.switch_full_screen();
        break;
      case WindowKey::screenshot:
        save_screenshot(screen_);
        break;
    }
    held_.insert(code);
    return true;
  }

 private:
  Screen& screen_;
  std::set<SDL_Scancode> held_;
};

class WindowFrontend : public pc::Frontend {
 public:
  WindowFrontend(Screen& screen, EventWait& events, X11Watch& watch, WindowKeys& window_keys)
      : screen_(screen), events_(events), watch_(watch), window_keys_(window_keys) {}

  // The keys go to this machine, which the frames come from.
  void booting(pc::MachineView& machine) override { machine_ = &machine; }

  void present(const pc::Frame& frame, bool catching_up) override {
    shown_ = frame;
    if (catching_up) return;
    screen_.show(frame);
  }

  // The picture changes only with the cursor's blink, or the characters'.
  void wait_for_key(int64_t next_frame_ns) override {
    const bool cursor = raster::cursor_shows(lit(shown_));
    wait(frontends::rest_until(*machine_, shown_, cursor, next_frame_ns));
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
      throw pc::RunEnded(pc::RunEnded::Reason::Closed, "the window was closed");
    }
    if (is_redraw(e)) screen_.redraw();
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    // The X server's own time of the key, where there is one: how long a
    // key was down does not depend on when this program got to read it.
    uint32_t server_ms = 0;
    const bool server_time = watch_.take_key_time(server_ms);
    if (window_keys_.take(e)) return;
    // The keyboard repeats a held key itself; SDL's repeats are not keys.
    if (e.key.repeat) return;
    pc::Key key{};
    if (!pc_key(e.key.keysym.scancode, key)) return;
    pc::MachineView& m = *machine_;
    const Stamp stamp{server_time ? server_ms : e.key.timestamp, server_time};
    if (e.type == SDL_KEYDOWN) {
      keys_.press(key, stamp, m.input_time(), m.keyboard());
      return;
    }
    // A release read late, when the host woke late and the machine is
    // still catching up, goes where the machine is, not where the host is.
    const Stamp& pressed = keys_.pressed(key);
    if (pressed.server_time == server_time) {
      const int64_t held = int64_t{uint32_t(stamp.ms - pressed.ms)} * 1'000'000;
      keys_.release(key, held, m.now(), m.keyboard());
    } else {
      keys_.release(key, 0, m.input_time(), m.keyboard());
    }
  }

  // A key event's own time.
  struct Stamp {
    uint32_t ms = 0;
    bool server_time = false;  // the X server's, else SDL's
  };
  // The frame at a time its cursor is lit.
  static pc::Frame lit(pc::Frame f) {
    f.number = 0;
    return f;
  }

  pc::MachineView* machine_ = nullptr;  // from booting() on
  frontends::HostKeys<Stamp> keys_;
  pc::Frame shown_;
  Screen& screen_;
  EventWait& events_;
  X11Watch& watch_;
  WindowKeys& window_keys_;
};

// The window's part in the show's life cycle.
class WindowHost : public frontends::Host {
 public:
  bool open() override {
    signals::install();
    std::string error;
    if (!screen_.open(error)) {
      std::fprintf(stderr,
                   "vantrel3: cannot open a window (%s); --window needs a display, such as "
                   "DISPLAY for X11\n",
                   error.c_str());
      return false;
    }
    watch_.emplace(screen_.sdl_window());
    events_.emplace(screen_.sdl_window());
    window_keys_.emplace(screen_);
    frontend_.emplace(screen_, *events_, *watch_, *window_keys_);
    return true;
  }
  pc::BootOptions boot_options() override {
    pc::BootOptions options;
    options.mode = pc::TimeMode::Real;
    options.frontend = &*frontend_;
    return options;
  }
  // Until a key goes down or the window closes, the cursor blinking; the
  // window's own keys still work.
  void after_return(Machine& m) override {
    frontends::keep_end_screen(
        m, pc::CURSOR_BLINK_FRAMES, [&](const pc::Frame& frame) { screen_.show(frame); },
        [&](int64_t next) {
          SDL_Event e;
          while (events_->next(next, e)) {
            watch_->look_at(e);
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
              uint32_t unused = 0;
              watch_->take_key_time(unused);
              if (window_keys_->take(e)) continue;
            }
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && !e.key.repeat)) return false;
            if (is_redraw(e)) screen_.redraw();
          }
          return signals::termination() == 0 && !watch_->gone();
        });
  }
  // The window closes with the process.
  void close(Machine&, const Machine::Result&) override {}
  const char* gone() const override {
    return watch_ && watch_->gone() ? "the window has gone" : nullptr;
  }
  bool stopping() const override { return signals::termination() != 0; }

 private:
  Screen screen_;
  std::optional<X11Watch> watch_;
  std::optional<EventWait> events_;
  std::optional<WindowKeys> window_keys_;
  std::optional<WindowFrontend> frontend_;
};

}  // namespace

}  // namespace window

const char vantrel3_window_build[] = VANTREL_WINDOW_BUILD;

int vantrel3_window_run(const std::function<void()>* show) {
  const std::function<void()>& program = *show;
  // Our own handlers, not SDL's (which make the signal a closed window).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  window::WindowHost host;
  return frontends::signals::run_show_posix(host, program);
}
