// The terminal front-end between frames: the signals that came, Ctrl+Z and
// going on again, and a new size of the terminal.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontends/terminal/signals.h"
#include "frontends/terminal/terminal_frontend.h"

namespace vt {

using pc::Machine;

void TerminalFrontend::check_signals() {
  if (const int sig = signals::termination()) {
    throw pc::RunEnded(pc::RunEnded::Reason::PowerOff, std::string("stopped by ") + strsignal(sig));
  }
  if (tty_.gone()) throw gone_error();
  if (signals::take_stop()) suspend();
  if (signals::take_continue()) resume();
  if (signals::take_resize()) resized();
}

void TerminalFrontend::suspend() {
  // No key stays down while the terminal is not ours.
  keys_.release_all();
  tty_.write_all(pending_, Machine::host_ns() + 1'000'000'000);
  pending_.clear();
  if (leave_) leave_();
  signals::stop_now();
  // Where nobody could continue it (an orphaned process group) the stop is
  // not done, and the show goes on here.
  signals::take_continue();
  resume();
}

void TerminalFrontend::resume() {
  // The shell had the screen and the modes meanwhile: take them again and
  // draw everything afresh.
  if (take_) take_();
  pending_.clear();
  renderer_.invalidate();
  if (!measure()) {
    resized();
    return;
  }
  unsent_ = have_frame_;
  try_present();
}

void TerminalFrontend::resized() {
  measure();
  renderer_.invalidate();
  if (fits_) {
    unsent_ = have_frame_;
    try_present();
    return;
  }
  char line[120];
  const int len = std::snprintf(
      line, sizeof line, "vantrel3 needs a terminal of 80x25; this one is %dx%d", columns_, rows_);
  std::string notice = "\x1b[0m\x1b[H\x1b[2J";
  notice.append(line, static_cast<size_t>(std::min(len, std::max(columns_ - 1, 0))));
  pending_ += notice;
  send_pending();
}

}  // namespace vt
