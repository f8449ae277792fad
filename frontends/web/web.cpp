// The web front-end: the show on a page, in real time on the page's clock.
// Whenever the PC knows that nothing changes before a deadline (the next
// retrace, the next frame, a key), it sleeps, and the sleep gives the page
// back to the browser until the deadline passes or a key comes in. Only the
// cells that changed go to the canvas: at once, or at the display's next
// refresh when pictures come faster than it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "frontends/common/end_screen.h"
#include "frontends/common/host_keys.h"
#include "frontends/common/run_show.h"
#include "frontends/raster/picture_change.h"
#include "frontends/raster/raster.h"
#include "frontends/web/keymap.h"
#include "frontends/web/screens.h"
#include "pc/machine.h"
#include "show/show.h"

// The page's side, in library.js.
extern "C" {
// Gives the page back to the browser for ms, or until a key comes in; the
// ms of it that the page was hidden and the machine stood still.
double web_sleep(double ms);
// The next key event the page took, as a PageInput (library.js has the same
// numbers); its code and time.
int web_next_key(char* code, int size, double* time_ms, int* rows);
// A new picture to show at the next refresh: 720x400 RGBA dots, of which
// the rectangle at x, y, w by h dots changed.
void web_picture(const uint8_t* rgba, double frame, int x, int y, int w, int h);
// A finger's rows: the PC holds Down (sign 1) or Up (-1) from the frame.
void web_finger_hold(int sign, double frame);
// Another of the screens is on show (a web::Screen).
void web_screen(int screen);
// The program has returned; or it has stopped, for the reason given.
void web_returned();
void web_stopped(const char* why);
}

namespace {

using pc::Machine;

// What web_next_key says it took; library.js sends the same numbers.
enum PageInput : int {
  NO_INPUT = 0,
  KEY_DOWN = 1,
  KEY_UP = 2,
  KEY_STROKE = 3,    // a key struck for `rows` rows (the pad, the wheel)
  FINGER_MOVED = 4,  // the text wanted `rows` rows on from where the finger went down
  FINGER_DOWN = 5,
};

// Shorter waits than this are not worth a trip through the browser.
constexpr int64_t SHORTEST_SLEEP_NS = 250'000;
// While the program waits for a key and the picture stays as it is, the page
// still wakes this often: the machine's clock never falls far behind.
constexpr int64_t LONGEST_STILL_NS = 200'000'000;
static_assert(LONGEST_STILL_NS < pc::Clock::MAX_LAG, "the clock would drop the time slept");
// Short waits in a row, the clock not moving, after which the page gives
// itself back to the browser: far more than a coarse clock's tick takes.
constexpr int STILL_CLOCK_WAITS = 1000;

// The rasteriser's picture, and the canvas's (RGBA) that the page reads.
std::array<uint32_t, raster::WIDTH * raster::HEIGHT> dots;
std::array<uint32_t, raster::WIDTH * raster::HEIGHT> canvas;

class WebFrontend : public pc::Frontend {
 public:
  // The keys go to this machine, which the frames come from.
  void booting(pc::MachineView& machine) override { machine_ = &machine; }

  void present(const pc::Frame& frame, bool catching_up) override {
    // The page would never show this one.
    behind_ = catching_up;
    if (behind_) return;
    // Only the cells that look different go to the canvas again: a blink is
    // a cell or two, not the whole picture.
    raster::Cells cells = raster::Cells::all();
    if (drawn_) {
      cells = raster::changed_cells(last_, frame);
      if (cells.empty()) return;
    }
    tell_screen(frame);
    last_ = frame;
    drawn_ = true;
    const uint32_t rows =
        ((uint32_t{1} << (cells.last_row + 1)) - 1) & ~((uint32_t{1} << cells.first_row) - 1);
    raster::rasterise(frame, dots.data(), rows);
    const int x = cells.first_column * raster::CELL_WIDTH;
    const int y = cells.first_row * raster::CELL_HEIGHT;
    const int w = (cells.last_column + 1) * raster::CELL_WIDTH - x;
    const int h = (cells.last_row + 1) * raster::CELL_HEIGHT - y;
    // 0x00RRGGBB to the canvas's bytes R, G, B, A.
    for (int line = y; line < y + h; ++line) {
      const size_t at = static_cast<size_t>(line) * raster::WIDTH;
      for (size_t i = at + x; i < at + x + w; ++i) {
        const uint32_t d = dots[i];
        canvas[i] = 0xFF000000u | (d & 0xFF) << 16 | (d & 0xFF00) | (d >> 16 & 0xFF);
      }
    }
    web_picture(reinterpret_cast<const uint8_t*>(canvas.data()), static_cast<double>(frame.number),
                x, y, w, h);
  }

  void wait(int64_t deadline_ns) override {
    for (;;) {
      const int64_t now = Machine::host_ns();
      const int64_t left = deadline_ns - now;
      if (left <= 0) break;
      // Whole milliseconds, rounded up: a timer never comes early, so the
      // machine does not wake just short of its deadline and sleep again.
      double ms = std::ceil(static_cast<double>(left) / 1e6);
      if (left < SHORTEST_SLEEP_NS) {
        // A clock that stands still while the page runs (a browser's
        // virtual time, as link previews and crawlers render pages) never
        // gets there by itself: the page goes back to the browser, which
        // moves it on.
        if (now != still_at_) {
          still_at_ = now;
          still_waits_ = 0;
          break;
        }
        if (++still_waits_ < STILL_CLOCK_WAITS) break;
        still_waits_ = 0;
        ms = 0;
      }
      const double stood_ms = web_sleep(ms);
      if (stood_ms <= 0) break;
      // A hidden page holds the machine still: its time, and so the
      // deadline, go on from where they stood, the rest of the sleep to come.
      const auto stood = static_cast<int64_t>(stood_ms * 1e6);
      machine_->hold_clock(stood);
      deadline_ns += stood;
    }
    poll();
  }

  // Nothing but a key changes the screen's memory: sleep until the end of
  // the first frame that looks different on the canvas, or a key.
  void wait_for_key(int64_t next_frame_ns) override {
    int64_t until = next_frame_ns;
    if (drawn_ && !behind_ && !following()) {
      const pc::MachineView& m = *machine_;
      const int64_t host = Machine::host_ns();
      const int64_t origin = host - m.machine_time(host);  // host time of machine time 0
      pc::Frame f = last_;
      // The frame shown when the next one starts, and on.
      for (f.number = pc::frame_at_ns(next_frame_ns - origin) - 1;; ++f.number) {
        until = origin + pc::frame_start_ns(f.number + 1);
        if (until - next_frame_ns >= LONGEST_STILL_NS || !raster::same_picture(f, last_)) break;
      }
    }
    wait(until);
  }

  void poll() override {
    char code[32];
    double time_ms = 0;
    int rows = 0;
    while (const int kind = web_next_key(code, sizeof code, &time_ms, &rows)) {
      if (!keys_taken_) continue;
      if (kind == FINGER_MOVED || kind == FINGER_DOWN) {
        finger(kind == FINGER_DOWN, rows);
        continue;
      }
      pc::Key key{};
      if (!web::pc_key(code, key)) continue;
      pc::MachineView& m = *machine_;
      if (kind == KEY_STROKE) {
        // Down from the start of the next frame, a frame after the last
        // stroke, up just before the start of the frame `rows` later: the
        // program sees it as it goes down and at the start of each frame
        // but the last, as long as no look of it comes a frame late.
        const int64_t from = std::max(m.input_time(), keys_.free_at(key, pc::frame_start_ns(1)));
        const int64_t frame = pc::frame_at_ns(from) + 1;
        const int64_t at = pc::frame_start_ns(frame);
        keys_.press(key, time_ms, at, m.keyboard());
        keys_.release(key, pc::frame_start_ns(frame + std::max(rows, 1)) - 1 - at, at,
                      m.keyboard());
      } else if (kind == KEY_DOWN) {
        // Strokes read together (a tap and the next, the wheel's notches)
        // follow one another, a frame apart: the program, which looks at
        // the keys once a frame while one is down, sees it up in between.
        keys_.press(key, time_ms, m.input_time(), m.keyboard(), pc::frame_start_ns(1));
      } else {
        // A tap whose press and release are read together keeps the length
        // the events' own times give it, so the program still sees it down.
        const auto held = static_cast<int64_t>((time_ms - keys_.pressed(key)) * 1e6);
        keys_.release(key, std::max<int64_t>(held, 0), m.input_time(), m.keyboard());
      }
    }
    if (keys_taken_) follow_finger();
  }

  // The text owes the finger rows: wake each frame to hold a key for them.
  bool following() const { return drag_.holding || drag_.target != drag_.done; }

  // Once the program has returned, keys go nowhere.
  void stop_taking_keys() { keys_taken_ = false; }

 private:
  // Touch: a finger's rows are Down (or Up) held for as many frames, the
  // program moving a row a frame while it is down. One hold goes on for as
  // long as rows are owed: its release, still to come, moves on as the
  // finger does, or sooner when it turns, though never before the frames
  // the program has already looked at. Rows are counted in the holds' own
  // frames, so the text never runs past where the finger wants it.
  struct Drag {
    int64_t origin = 0;  // rows done when the finger went down
    int64_t target = 0;  // rows the finger wants
    int64_t done = 0;    // rows of the holds, the present one as it stands
    bool holding = false;
    pc::Key key{};
    int sign = 0;         // +1 Down, -1 Up
    int64_t first = 0;    // the hold's first frame
    int64_t rows = 0;     // its rows
    int64_t free_at = 0;  // when the next hold may go down
  };
  static int64_t hold_end(int64_t first, int64_t rows) {
    return pc::frame_start_ns(first + rows) - 1;
  }

  void finger(bool down, int rows) {
    if (down) {
      // The text stops as soon as it can, and the finger starts from there.
      drag_.target = drag_.done - (drag_.holding ? drag_.sign * drag_.rows : 0);
      follow_finger();
      drag_.origin = drag_.target = drag_.done;
    } else {
      drag_.target = drag_.origin + rows;
    }
  }

  void follow_finger() {
    pc::MachineView& m = *machine_;
    const int64_t now = m.now();
    if (drag_.holding && hold_end(drag_.first, drag_.rows) <= now) drag_.holding = false;
    if (drag_.holding) {
      const int64_t before = drag_.done - drag_.sign * drag_.rows;
      // The frames up to the next one the program may be looking at now.
      const int64_t least = pc::frame_at_ns(now + 1) + 1 - drag_.first;
      const int64_t want = std::max(drag_.sign * (drag_.target - before), least);
      if (want != drag_.rows &&
          keys_.move_release(drag_.key, hold_end(drag_.first, want), m.keyboard())) {
        drag_.rows = want;
        drag_.done = before + drag_.sign * want;
        drag_.free_at = hold_end(drag_.first, want) + 1;
      }
      return;
    }
    if (drag_.target == drag_.done) return;
    drag_.sign = drag_.target > drag_.done ? 1 : -1;
    web::pc_key(drag_.sign > 0 ? "ArrowDown" : "ArrowUp", drag_.key);
    // Down from the start of a frame, as a stroke of rows goes.
    const int64_t from =
        std::max({m.input_time(), keys_.free_at(drag_.key, pc::frame_start_ns(1)), drag_.free_at});
    drag_.first = pc::frame_at_ns(from) + 1;
    drag_.rows = drag_.sign * (drag_.target - drag_.done);
    const int64_t at = pc::frame_start_ns(drag_.first);
    keys_.press(drag_.key, 0, at, m.keyboard());
    keys_.release(drag_.key, hold_end(drag_.first, drag_.rows) - at, at, m.keyboard());
    drag_.done = drag_.target;
    drag_.free_at = hold_end(drag_.first, drag_.rows) + 1;
    drag_.holding = true;
    web_finger_hold(drag_.sign, static_cast<double>(drag_.first));
  }

  // The page names the screen on show in words, as it changes.
  void tell_screen(const pc::Frame& frame) {
    if (drawn_ && frame.cells == last_.cells) return;
    const web::Screen now = web::screen_shown(frame, screen_);
    if (now == screen_) return;
    screen_ = now;
    web_screen(static_cast<int>(now));
  }

  pc::MachineView* machine_ = nullptr;  // from booting() on
  frontends::HostKeys<double> keys_;    // stamped with the events' own times, ms
  pc::Frame last_;
  bool drawn_ = false;
  bool behind_ = false;  // the last frame was passed over
  bool keys_taken_ = true;
  Drag drag_;
  web::Screen screen_ = web::Screen::none;
  int64_t still_at_ = -1;  // the clock at the last short wait
  int still_waits_ = 0;    // short waits since, with the clock at that
};

// The page's part in the show's life cycle: it has its display from the
// start, and keeps the end screen for as long as it is open.
class WebHost : public frontends::Host {
 public:
  bool open() override { return true; }
  pc::BootOptions boot_options() override {
    pc::BootOptions options;
    options.mode = pc::TimeMode::Real;
    options.frontend = &frontend_;
    return options;
  }
  // A frame each time the cursor's blink changes.
  void after_return(Machine& m) override {
    frontend_.stop_taking_keys();
    web_returned();
    frontends::keep_end_screen(
        m, pc::CURSOR_BLINK_FRAMES,
        [&](const pc::Frame& frame) { frontend_.present(frame, false); },
        [&](int64_t next) {
          frontend_.wait(next);
          return true;
        });
  }
  void close(Machine&, const Machine::Result& result) override {
    if (result.outcome != Machine::Outcome::Returned) web_stopped(result.message.c_str());
  }

 private:
  WebFrontend frontend_;
};

}  // namespace

int main() {
  static WebHost host;
  return frontends::run_show(host, [] {
    program_startup();
    program_entry();
  });
}
