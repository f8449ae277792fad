// The stand-in PC's monitor and keyboard in a terminal: frames go out paced
// by the machine, keys come in as scan codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/key_hold.h"
#include "frontends/terminal/renderer.h"
#include "frontends/terminal/tty.h"
#include "pc/machine.h"

namespace vt {

// Told of every frame that went out: its number, the host time, its size.
using FrameWritten = std::function<void(int64_t frame, int64_t host_ns, size_t bytes)>;

class TerminalFrontend : public pc::Frontend {
 public:
  TerminalFrontend(Tty& tty, InputDecoder& decoder, Renderer& renderer, FrameWritten on_written)
      : tty_(tty), decoder_(decoder), renderer_(renderer), on_written_(std::move(on_written)) {}

  void present(const pc::Frame& frame) override;
  void wait(int64_t deadline_ns) override;
  void poll() override;

  // After the run: draws `frame` and waits until it is all out.
  void finish(const pc::Frame& frame, int64_t deadline_ns);
  bool fits() const { return fits_; }
  int rows() const { return rows_; }
  // Checks the size; false when smaller than the PC's screen.
  bool measure();
  // What gives the terminal back before the process stops (SIGTSTP), and
  // takes it again once it goes on (SIGCONT).
  void on_suspend(std::function<void()> leave, std::function<void()> take) {
    leave_ = std::move(leave);
    take_ = std::move(take);
  }

 private:
  void check_signals();
  void suspend();
  void resume();
  void release_keys();
  bool read_input();
  bool expire(int64_t now);
  bool deliver(const std::vector<Event>& events, int64_t now);
  void apply(const std::vector<KeyChange>& changes);
  void exact_key(pc::Key key, bool down);
  void send_pending();
  void try_present();
  void resized();

  Tty& tty_;
  InputDecoder& decoder_;
  Renderer& renderer_;
  FrameWritten on_written_;
  std::function<void()> leave_, take_;
  KeyHold hold_;
  pc::Frame newest_{};
  bool have_frame_ = false;
  bool unsent_ = false;
  std::string pending_;  // what is left of the last frame's bytes
  std::string out_;
  std::vector<Event> events_;
  std::vector<KeyChange> changes_;
  // Keys the terminal tells releases of: when each last went down, and the
  // time of the last event sent for it, by make code and E0h.
  int64_t down_at_[2][128] = {};
  int64_t last_event_[2][128] = {};
  bool down_[2][128] = {};
  bool fits_ = true;
  int columns_ = 80, rows_ = 25;
};

}  // namespace vt
