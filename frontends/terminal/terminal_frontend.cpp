/*
 * Sends the machine's frames to the terminal and passes what is typed there on to the machine's
 * keys. present() keeps the newest frame and marks it unsent; try_present() renders it only once
 * pending_ is empty and the terminal has drained its queue, so a slow terminal skips frames
 * instead of falling behind. wait() sleeps until a key, room for output, a signal or the nearest
 * deadline. booting() has to run first, since it creates keys_, which reading and expiring input
 * use.
 */
#include "frontends/terminal/terminal_frontend.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "frontends/common/present_log.h"
#include "frontends/common/rest.h"
#include "frontends/terminal/sequences.h"
#include "frontends/terminal/signals.h"
#include "pc/clock.h"

namespace terminal {

using pc::Machine;

pc::RunEnded TerminalFrontend::gone_error() {
  return pc::RunEnded(pc::RunEnded::Reason::DisplayGone, "the terminal has gone");
}

bool TerminalFrontend::measure() {
  int c = 0, r = 0;
  // A failed size query keeps the last known size, 80x25 at the start, so it alone never makes the
  // terminal too small.
  if (tty_.size(c, r)) {
    columns_ = c;
    rows_ = r;
  }
  fits_ = columns_ >= pc::SCREEN_COLUMNS && rows_ >= pc::SCREEN_ROWS;
  return fits_;
}

void TerminalFrontend::send_pending() {
  if (pending_.empty()) return;
  const ssize_t put = tty_.write_some(pending_);
  if (put < 0) throw gone_error();
  // write_some() gives 0 when there is no room: nothing is erased then, and the same bytes are
  // tried again later.
  pending_.erase(0, static_cast<size_t>(put));
}

void TerminalFrontend::try_present() {
  if (!unsent_ || !have_frame_ || !fits_) return;
  send_pending();
  // The terminal has not taken the last frame yet: this one is skipped,
  // and the newest goes out once it has.
  if (!pending_.empty() || tty_.output_queued() > 0) return;
  out_.clear();
  renderer_.render(newest_, out_);
  // Cleared before the check for empty output: a frame that renders to no bytes counts as sent,
  // without a call of on_written_.
  unsent_ = false;
  if (out_.empty()) return;
  const ssize_t put = tty_.write_some(out_);
  if (put < 0) throw gone_error();
  // A short write can end inside an escape sequence, so the rest is kept and must go out before
  // any other bytes.
  pending_.assign(out_, static_cast<size_t>(put), std::string::npos);
  sent_ = out_.size();
  if (on_written_) on_written_(newest_.number, Machine::host_ns(), out_.size());
}

void TerminalFrontend::booting(pc::MachineView& machine) {
  machine_ = &machine;
  keys_.emplace(machine);
  // set_log() reaches keys_ only once it exists; a log set before booting is handed over here.
  keys_->set_log(log_);
}

void TerminalFrontend::present(const pc::Frame& frame, bool catching_up) {
  // This may block while the terminal is too small; what it redraws is the previous frame, as
  // newest_ changes only below.
  check_signals();
  newest_ = frame;
  have_frame_ = true;
  unsent_ = true;
  // When the machine is catching up, only the newest frame is worth sending.
  sent_ = 0;
  if (!catching_up) try_present();
  if (log_ != nullptr) write_log(frame);
}

void TerminalFrontend::wait_for_key(int64_t next_frame_ns) {
  wait(have_frame_ ? frontends::rest_until(*machine_, newest_, false, next_frame_ns)
                   : next_frame_ns);
}

void TerminalFrontend::write_log(const pc::Frame& frame) {
  int level = 0;
  for (const pc::Rgb& c : frame.colors) level += c.r + c.g + c.b;
  frontends::write_present_line(log_, frame, Machine::host_ns(),
                                {static_cast<long long>(sent_), level});
}

bool TerminalFrontend::read_input() {
  bool any = false;
  char buf[4096];
  for (;;) {
    const ssize_t n = tty_.read_some(buf, sizeof buf);
    if (n < 0) throw gone_error();
    if (n == 0) return any;
    events_.clear();
    decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), Machine::host_ns(), events_);
    // deliver() stands left of the ||, or an earlier true would skip it and lose these events.
    any = keys_->deliver(events_, Machine::host_ns()) || any;
  }
}

bool TerminalFrontend::expire(int64_t now) {
  bool any = false;
  if (now >= decoder_.deadline()) {
    any = read_input();  // bytes that came in time, but were not read yet
    events_.clear();
    decoder_.expire(now, events_);
    any = keys_->deliver(events_, now) || any;
  }
  return keys_->expire(now) || any;
}

void TerminalFrontend::poll() {
  check_signals();
  read_input();
  expire(Machine::host_ns());
  try_present();
}

void TerminalFrontend::wait(int64_t deadline_ns) {
  for (;;) {
    check_signals();
    const int64_t now = Machine::host_ns();
    if (expire(now)) return;
    try_present();
    // Tested only after signals, expiries and output, so a deadline already past still gets one
    // full pass.
    if (now >= deadline_ns) return;
    const int64_t until = std::min({deadline_ns, decoder_.deadline(), keys_->deadline()});
    const int64_t left = std::max<int64_t>(until - now, 0);
    const timespec ts = pc::to_timespec(left);
    // POLLOUT is asked for only with bytes left over; a terminal with room would otherwise end
    // every ppoll() at once.
    const short out = pending_.empty() ? 0 : POLLOUT;
    pollfd p[2] = {{tty_.fd(), static_cast<short>(POLLIN | out), 0},
                   {signals::wake_fd(), POLLIN, 0}};
    // A timeout and an interrupted call both go back to the top, where signals and deadlines are
    // looked at again.
    if (ppoll(p, 2, &ts, nullptr) <= 0) continue;
    if (p[1].revents) signals::drain();
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      tty_.mark_gone();
      throw gone_error();
    }
    if (p[0].revents & POLLOUT) try_present();
    if ((p[0].revents & POLLIN) && read_input()) return;
  }
}

void TerminalFrontend::finish(const pc::Frame& frame, int64_t deadline_ns) {
  if (tty_.gone()) return;
  // The rest of the earlier output comes first, or the last picture would start in the middle of a
  // sequence.
  if (!tty_.write_all(pending_, deadline_ns)) return;
  pending_.clear();
  if (!fits_) return;
  out_.clear();
  renderer_.render(frame, out_);
  // Colours of their own, so the picture stays as it is when the
  // terminal's palette is put back.
  if (renderer_.palette_mode()) {
    renderer_.use_own_colors();
    renderer_.render(frame, out_);
  }
  // The picture's own colours stop at its edges: the shell's prompt and what
  // follows it are in the terminal's.
  if (const std::string around = outside(); !around.empty()) {
    out_ += around;
    // The erasing moved the cursor, so it is put back. Frame positions count from 0 and the
    // terminal's from 1: row 24, column 79 becomes 25, 80.
    if (frame.cursor_row < pc::SCREEN_ROWS && frame.cursor_column < pc::SCREEN_COLUMNS) {
      out_ += seq::move_to(frame.cursor_row + 1, frame.cursor_column + 1);
    }
  }
  tty_.write_all(out_, deadline_ns);
}

std::string TerminalFrontend::outside() const {
  std::string s;
  // In a terminal of 100x30 this erases from column 81 on rows 1 to 25, and the part below erases
  // from row 26 down.
  if (columns_ > pc::SCREEN_COLUMNS) {
    for (int r = 1; r <= std::min(rows_, pc::SCREEN_ROWS); ++r) {
      s += seq::move_to(r, pc::SCREEN_COLUMNS + 1) + std::string(seq::ERASE_TO_LINE_END);
    }
  }
  if (rows_ > pc::SCREEN_ROWS) {
    s += seq::move_to(pc::SCREEN_ROWS + 1, 1) + std::string(seq::ERASE_BELOW);
  }
  return s.empty() ? s : std::string(seq::RESET_ATTRIBUTES) + s;
}

}  // namespace terminal
