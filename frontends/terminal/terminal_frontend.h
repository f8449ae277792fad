// The stand-in PC's monitor and keyboard in a terminal: frames go out paced
// by the machine and by what the terminal has taken (terminal_frontend.cpp),
// keys come in as scan codes (key_timing.h), and a stop, a going on or a new
// size of the terminal is dealt with between frames (suspend.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/key_timing.h"
#include "frontends/terminal/renderer.h"
#include "frontends/terminal/tty.h"
#include "pc/machine.h"

namespace terminal {

// Told of every frame that went out: its number, the host time, its size.
using FrameWritten = std::function<void(int64_t frame, int64_t host_ns, size_t bytes)>;

class TerminalFrontend : public pc::Frontend {
 public:
  TerminalFrontend(Tty& tty, InputDecoder& decoder, Renderer& renderer, FrameWritten on_written)
      : tty_(tty), decoder_(decoder), renderer_(renderer), on_written_(std::move(on_written)) {}

  // The keys go to this machine, which the frames come from.
  void booting(pc::MachineView& machine) override;
  void present(const pc::Frame& frame, bool catching_up) override;
  void wait(int64_t deadline_ns) override;
  // The terminal blinks its own cursor: the picture changes only with the
  // blinking characters.
  void wait_for_key(int64_t next_frame_ns) override;
  void poll() override;

  // After the run: draws `frame` and waits until it is all out; what is
  // outside the PC's screen in a larger terminal, the terminal's own colours.
  void finish(const pc::Frame& frame, int64_t deadline_ns);
  // What erases the cells right of and below the PC's screen in the
  // terminal's own colours; "" when there are none. The cursor is left
  // anywhere.
  std::string outside() const;
  bool fits() const { return fits_; }
  int rows() const { return rows_; }
  // Checks the size; false when smaller than the PC's screen. While it is,
  // the PC stands still and takes no keys.
  bool measure();
  // A line for every frame the machine presents, to `log` (the frame, the
  // host time, the bytes sent for it, the sum of its 16 colours' DAC
  // components, a hash of each of its 25 rows), and one for each key event
  // the terminal tells releases of ("key", the host time it was read,
  // press, repeat or release, the make code, e0 first for the grey keys);
  // nullptr for none.
  void set_log(std::FILE* log) {
    log_ = log;
    if (keys_) keys_->set_log(log);
  }
  // What gives the terminal back before the process stops (SIGTSTP), and
  // takes it again once it goes on (SIGCONT).
  void on_suspend(std::function<void()> leave, std::function<void()> take) {
    leave_ = std::move(leave);
    take_ = std::move(take);
  }

 private:
  static pc::RunEnded gone_error();
  void check_signals();
  void take_signals();
  void wait_until_it_fits();
  void drop_input();
  void write_log(const pc::Frame& frame);
  void suspend();
  void resume();
  bool read_input();
  bool expire(int64_t now);
  void send_pending();
  void try_present();
  void resized();

  Tty& tty_;
  InputDecoder& decoder_;
  Renderer& renderer_;
  FrameWritten on_written_;
  std::FILE* log_ = nullptr;
  size_t sent_ = 0;  // bytes of the frame just presented
  std::function<void()> leave_, take_;
  pc::MachineView* machine_ = nullptr;  // from booting() on
  std::optional<KeyTiming> keys_;
  pc::Frame newest_{};
  bool have_frame_ = false;
  bool unsent_ = false;
  std::string pending_;  // what is left of the last frame's bytes
  std::string out_;
  std::vector<Event> events_;
  bool fits_ = true;
  int columns_ = 80, rows_ = 25;
};

}  // namespace terminal
