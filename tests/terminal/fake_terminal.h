// A made-up terminal of the capable kind on the other end of a
// pseudo-terminal: it starts vantrel3 there, answers for the keyboard
// protocol, synchronized output and its palette, and shows what it gets on
// libvterm. How it answers, and the process it starts the program in, are
// set by its Kind.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/terminal/vterm_model.h"

namespace pty_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The palette the made-up terminal starts with (16 bits a component).
std::array<std::array<unsigned, 3>, 16> original_palette();

// What the made-up terminal answers.
struct Kind {
  bool understands_reset = true;  // OSC 104
  bool keyboard_protocol = true;
  bool answers_attributes = true;  // the primary device attributes
  bool answers_others = true;      // modes, cursor style, palette
  // Started as a shell starts a job: a process group of its own in the
  // foreground, its parent in the session waiting for it.
  bool as_a_job = false;
  bool takes_palette_sets = true;       // OSC 4 with a colour; else only answered
  bool answers_colours_late = false;    // with the palette as it is after the whole read
  const char* term = "xterm-256color";  // TERM; nullptr for none
  const char* colorterm = "truecolor";
  const char* present_log = nullptr;  // VANTREL_PRESENT_LOG, the record of its frames
  int columns = 80, rows = 25;
  // Its /dev/pts node out of sight (a mount namespace of its own, /dev/pts
  // covered): the terminal has no name to open it by.
  bool nameless = false;
  // No controlling terminal either: the pseudo-terminal is only the
  // standard input, output and error.
  bool no_controlling_terminal = false;
  bool no_proc = false;  // and /proc/self/fd covered too (with `nameless`)
  // The controlling terminal another one, not the one on standard output.
  bool other_controlling_terminal = false;
};

class FakeTerminal {
 public:
  explicit FakeTerminal(bool understands_reset) : FakeTerminal(Kind{understands_reset}) {}
  explicit FakeTerminal(const Kind& kind);
  ~FakeTerminal();

  void start();

  // The program's own process.
  pid_t pid() const { return job_; }
  // Waits for the program to end without reading what it writes; the
  // milliseconds it took, -1 when it had not ended within `ms`.
  long wait_exit_unread(int ms, int& status);
  // Bytes written by the program that the terminal has not read.
  int unread() const;
  // Lets the program write without reading, until what it wrote no longer
  // grows: it waits for room.
  bool fill_up(int ms = 10'000);
  // Whether the terminal was in line mode with echo when the program started.
  bool cooked_at_start() const { return cooked_at_start_; }
  int master() const { return master_; }
  Clock::time_point started() const { return started_; }
  // When the output first held `s` (the time of the read that brought it).
  Clock::time_point when_seen(const std::string& s) const;
  // Waits, reading and answering, until the program has stopped itself.
  bool wait_stopped(int ms);

  // The terminal's window made `cols` x `rows`: the program hears of it.
  void resize(int cols, int rows);

  void send(const std::string& keys);

  // Reads and answers for `ms`, or until the program has ended.
  void run_for(int ms);
  // Until `done` holds, at most `ms`; false on time-out.
  template <typename F>
  bool run_until(F done, int ms = 20'000) {
    const auto end = Clock::now() + milliseconds(ms);
    while (Clock::now() < end) {
      if (done()) return true;
      step(10);
    }
    return done();
  }
  int wait_exit();

  vt_test::Model& model() { return model_; }
  const std::string& output() const { return all_; }
  bool ended() const { return ended_; }
  int keyboard_stack() const { return keyboard_stack_; }
  bool paste_mode() const { return paste_mode_; }
  int cursor_style() const { return cursor_style_; }
  bool palette_as_found() const { return palette_ == original_palette(); }
  int frames_changed() const { return frames_; }
  // When each synchronized frame ended, as read.
  const std::vector<Clock::time_point>& frame_times() const { return frame_times_; }

 private:
  void step(int timeout_ms);

  // In the child: a mount namespace of its own where /dev/pts (and
  // /proc/self/fd, with `no_proc`) is an empty directory, so that the
  // terminal's name cannot be found; 125 when it still has one.
  static void hide_pts(bool no_proc);

  void reply(const std::string& s);

  // Finds our questions and the settings that matter in what came so far.
  void answer();

  void csi(const std::string& params, char final_byte);

  void osc(const std::string& body);

  void dcs(const std::string& body);

  Kind kind_;
  bool understands_reset_;
  bool cooked_at_start_ = false;
  Clock::time_point started_{};
  std::vector<std::pair<size_t, Clock::time_point>> reads_;
  pid_t pid_ = -1;
  pid_t job_ = -1;
  int master_ = -1;
  bool ended_ = false;
  vt_test::Model model_{25, 80};
  std::string all_, scan_;
  // What is answered once the read is done: colours asked for, by index,
  // and other answers (-1).
  std::vector<std::pair<int, std::string>> late_;
  bool flushing_ = false;
  std::array<std::array<unsigned, 3>, 16> palette_{};
  int keyboard_stack_ = 0;
  bool paste_mode_ = false;
  int cursor_style_ = -1;
  int frames_ = 0;
  std::vector<Clock::time_point> frame_times_;
};

}  // namespace pty_test
