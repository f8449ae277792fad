// The terminal front-end between frames: the signals that came, Ctrl+Z and
// going on again, and a new size of the terminal: one too small to show
// the screen holds the PC still.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/terminal/sequences.h"
#include "frontends/terminal/signals.h"
#include "frontends/terminal/terminal_frontend.h"

namespace terminal {

using pc::Machine;

namespace {

// `text` in lines of at most `width` characters, broken between words, a
// word longer than a line broken where the line ends; at most `lines` of them.
std::vector<std::string> wrapped(std::string_view text, int width, int lines) {
  std::vector<std::string> out;
  if (width <= 0) return out;
  const size_t w = static_cast<size_t>(width);
  std::string line;
  size_t i = 0;
  while (i < text.size() && out.size() < static_cast<size_t>(lines)) {
    const size_t end = std::min(text.find(' ', i), text.size());
    std::string_view word = text.substr(i, end - i);
    i = end + 1;
    while (!word.empty()) {
      const size_t room = line.empty() ? w : w > line.size() ? w - line.size() - 1 : 0;
      if (word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      if (!line.empty()) {
        out.push_back(std::move(line));
        line.clear();
        continue;
      }
      out.emplace_back(word.substr(0, w));
      word.remove_prefix(w);
    }
  }
  if (!line.empty()) out.push_back(std::move(line));
  if (out.size() > static_cast<size_t>(lines)) out.resize(static_cast<size_t>(lines));
  return out;
}

}  // namespace

void TerminalFrontend::take_signals() {
  if (const int sig = signals::termination()) {
    throw pc::RunEnded(pc::RunEnded::Reason::Stopped, std::string("stopped by ") + strsignal(sig));
  }
  if (tty_.gone()) throw gone_error();
  if (signals::take_stop()) suspend();
  if (signals::take_continue()) resume();
  if (signals::take_resize()) resized();
}

void TerminalFrontend::check_signals() {
  take_signals();
  if (!fits_) wait_until_it_fits();
}

void TerminalFrontend::drop_input() {
  char buf[4096];
  for (;;) {
    const ssize_t n = tty_.read_some(buf, sizeof buf);
    if (n < 0) throw gone_error();
    if (n == 0) return;
    events_.clear();
    decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), Machine::host_ns(), events_);
  }
}

void TerminalFrontend::wait_until_it_fits() {
  // Too small to show the screen: the PC stands still, as while stopped,
  // and what is typed meanwhile is no key for it.
  keys_->release_all();
  const int64_t from = Machine::host_ns();
  while (!fits_) {
    const short out = pending_.empty() ? 0 : POLLOUT;
    pollfd p[2] = {{tty_.fd(), static_cast<short>(POLLIN | out), 0},
                   {signals::wake_fd(), POLLIN, 0}};
    if (ppoll(p, 2, nullptr, nullptr) > 0) {
      if (p[1].revents) signals::drain();
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        tty_.mark_gone();
        throw gone_error();
      }
      if (p[0].revents & POLLOUT) send_pending();
      if (p[0].revents & POLLIN) drop_input();
    }
    take_signals();
  }
  // Nor the start of a key sequence the terminal had not finished.
  events_.clear();
  if (decoder_.deadline() != INT64_MAX) decoder_.expire(decoder_.deadline(), events_);
  events_.clear();
  machine_->hold_clock(Machine::host_ns() - from);
}

void TerminalFrontend::suspend() {
  // No key stays down while the terminal is not ours.
  keys_->release_all();
  tty_.write_all(pending_, Machine::host_ns() + 1'000'000'000);
  pending_.clear();
  if (leave_) leave_();
  // An ending signal while the terminal was given back: it is given back.
  if (const int sig = signals::termination()) signals::die_of(sig);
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
  char said[120];
  const int len = std::snprintf(
      said, sizeof said, "vantrel3 needs a terminal of 80x25; this one is %dx%d. The show waits.",
      columns_, rows_);
  std::string notice = std::string(seq::RESET_ATTRIBUTES) + std::string(seq::CLEAR_SCREEN);
  // In as many lines as it takes, clear of the last column, where a
  // terminal may wrap or scroll.
  const auto lines = wrapped(std::string_view(said, static_cast<size_t>(len)), columns_ - 1, rows_);
  for (size_t i = 0; i < lines.size(); ++i) {
    notice += seq::move_to(static_cast<int>(i) + 1, 1) + lines[i];
  }
  pending_ += notice;
  send_pending();
}

}  // namespace terminal
