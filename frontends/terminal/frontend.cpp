#include "frontends/terminal/frontend.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/clock.h"

namespace vt {

using pc::Machine;

namespace {
// A press and its release can come in one read; a program that samples the
// port once a frame must still see the key down: a frame and a little.
constexpr int64_t MIN_DOWN_NS = 15'000'000;
constexpr int64_t MIN_STROKE_NS = 2'000'000;
// A stroke's make code comes at least this long before a retrace: the time
// for its interrupt and the program's next look at the port.
constexpr int64_t STROKE_LEAD_NS = 1'000'000;

int64_t next_retrace(int64_t t) {
  return pc::frame_start_ns(pc::frame_at_ns(t) + 1);
}

pc::RunEnded gone_error() {
  return pc::RunEnded(pc::RunEnded::Reason::PowerOff, "the terminal has gone");
}
}  // namespace

bool TerminalFrontend::measure() {
  int c = 0, r = 0;
  if (tty_.size(c, r)) {
    columns_ = c;
    rows_ = r;
  }
  fits_ = columns_ >= pc::SCREEN_COLUMNS && rows_ >= pc::SCREEN_ROWS;
  return fits_;
}

void TerminalFrontend::take_signals() {
  if (const int sig = signals::termination()) {
    throw pc::RunEnded(pc::RunEnded::Reason::PowerOff, std::string("stopped by ") + strsignal(sig));
  }
  if (tty_.gone()) throw gone_error();
  if (signals::take_stop()) suspend();
  if (signals::take_continue()) resume();
  if (signals::take_resize()) resized();
}

void TerminalFrontend::check_signals() {
  take_signals();
  if (!fits_) hold_still();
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

void TerminalFrontend::hold_still() {
  // Too small to show the screen: the PC stands still, as while stopped,
  // and what is typed meanwhile is no key for it.
  release_keys();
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
  Machine::get().stood_still(Machine::host_ns() - from);
}

void TerminalFrontend::release_keys() {
  changes_.clear();
  hold_.release_all(changes_);
  apply(changes_);
  for (int e = 0; e < 2; ++e) {
    for (int code = 0; code < 128; ++code) {
      if (down_[e][code]) exact_key(pc::Key{static_cast<uint8_t>(code), e == 1}, false);
    }
  }
}

void TerminalFrontend::suspend() {
  // No key stays down while the terminal is not ours.
  release_keys();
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
      line, sizeof line, "vantrel3 needs a terminal of 80x25; this one is %dx%d. The show waits.",
      columns_, rows_);
  std::string notice = "\x1b[0m\x1b[H\x1b[2J";
  notice.append(line, static_cast<size_t>(std::min(len, std::max(columns_ - 1, 0))));
  pending_ += notice;
  send_pending();
}

void TerminalFrontend::send_pending() {
  if (pending_.empty()) return;
  const ssize_t put = tty_.write_some(pending_);
  if (put < 0) throw gone_error();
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
  unsent_ = false;
  if (out_.empty()) return;
  const ssize_t put = tty_.write_some(out_);
  if (put < 0) throw gone_error();
  pending_.assign(out_, static_cast<size_t>(put), std::string::npos);
  sent_ = out_.size();
  if (on_written_) on_written_(newest_.number, Machine::host_ns(), out_.size());
}

void TerminalFrontend::present(const pc::Frame& frame) {
  check_signals();
  newest_ = frame;
  have_frame_ = true;
  unsent_ = true;
  // When the machine is catching up, the next frame is already over:
  // only the newest is worth sending.
  const Machine& m = Machine::get();
  sent_ = 0;
  if (m.machine_time(Machine::host_ns()) < pc::frame_start_ns(frame.number + 2)) try_present();
  if (log_ != nullptr) write_log(frame);
}

void TerminalFrontend::write_log(const pc::Frame& frame) {
  int level = 0;
  for (const pc::Rgb& c : frame.colors) level += c.r + c.g + c.b;
  std::fprintf(log_, "%lld %lld %zu %d", static_cast<long long>(frame.number),
               static_cast<long long>(Machine::host_ns()), sent_, level);
  for (int r = 0; r < pc::SCREEN_ROWS; ++r) {
    uint32_t h = 2166136261u;  // FNV-1a over the row's characters and attributes
    for (int i = 0; i < 2 * pc::SCREEN_COLUMNS; ++i) {
      h = (h ^ frame.text[static_cast<size_t>(r * 2 * pc::SCREEN_COLUMNS + i)]) * 16777619u;
    }
    std::fprintf(log_, " %08x", h);
  }
  std::fputc('\n', log_);
}

void TerminalFrontend::apply(const std::vector<KeyChange>& changes, int64_t due) {
  Machine& m = Machine::get();
  pc::Keyboard& k = m.keyboard();
  const int64_t at = due == NOW ? m.input_time() : std::max(due, m.now());
  for (size_t i = 0; i < changes.size(); ++i) {
    const KeyChange& c = changes[i];
    // Keys read together go to the PC one after another, each make code
    // there long enough for a program to read it once.
    int64_t t = std::max(at, last_change_ + (last_was_make_ ? MIN_STROKE_NS : 0));
    if (c.down && i + 1 < changes.size() && changes[i + 1] == KeyChange{c.key, false}) {
      // A stroke: a program that looks at the port between retraces, and
      // acts on a key once a frame, sees it down on exactly one pass. It
      // goes down clear of a retrace, and up at the next one.
      if (next_retrace(t) - t < STROKE_LEAD_NS) t = next_retrace(t);
      k.press(c.key, t);
      last_change_ = next_retrace(t);
      last_was_make_ = false;
      k.release(c.key, last_change_);
      ++i;
      continue;
    }
    last_change_ = t;
    last_was_make_ = c.down;
    if (c.down) {
      k.press(c.key, t);
    } else {
      k.release(c.key, t);
    }
  }
}

void TerminalFrontend::exact_key(pc::Key key, bool down) {
  int64_t& down_at = down_at_[key.extended][key.code & 0x7F];
  int64_t& last = last_event_[key.extended][key.code & 0x7F];
  int64_t t = std::max(Machine::get().input_time(), last);
  down_[key.extended][key.code & 0x7F] = down;
  if (down) {
    down_at = t;
    Machine::get().keyboard().press(key, t);
  } else {
    t = std::max(t, down_at + MIN_DOWN_NS);
    Machine::get().keyboard().release(key, t);
  }
  last = t;
}

bool TerminalFrontend::deliver(const std::vector<Event>& events, int64_t now) {
  bool any = false;
  for (const Event& e : events) {
    if (e.type != Event::Type::Key) continue;  // a late answer to a question
    any = true;
    changes_.clear();
    if (log_ != nullptr && e.exact) {
      // When each key event came in: how long the terminal said a key was down.
      static constexpr const char* kAction[] = {"press", "repeat", "release"};
      std::fprintf(log_, "key %lld %s %s%02x\n", static_cast<long long>(now),
                   kAction[static_cast<int>(e.action)], e.key.extended ? "e0" : "", e.key.code);
    }
    if (e.exact) {
      hold_.release_all(changes_);
      apply(changes_);
      exact_key(e.key, e.action != KeyAction::Release);
    } else {
      hold_.press(e.key, now, changes_);
      apply(changes_);
    }
  }
  return any;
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
    any = deliver(events_, Machine::host_ns()) || any;
  }
}

bool TerminalFrontend::expire(int64_t now) {
  bool any = false;
  if (now >= decoder_.deadline()) {
    any = read_input();  // bytes that came in time, but were not read yet
    events_.clear();
    decoder_.expire(now, events_);
    any = deliver(events_, now) || any;
  }
  if (now >= hold_.deadline()) {
    // A made-up release is due when the hold ran out, not when a late
    // wake-up saw it: a busy host must not keep a tap down for two frames.
    const int64_t due = Machine::get().machine_time(hold_.deadline());
    changes_.clear();
    hold_.expire(now, changes_);
    apply(changes_, due);
    any = any || !changes_.empty();
  }
  return any;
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
    if (now >= deadline_ns) return;
    const int64_t until = std::min({deadline_ns, decoder_.deadline(), hold_.deadline()});
    const int64_t left = std::max<int64_t>(until - now, 0);
    const timespec ts = pc::to_timespec(left);
    const short out = pending_.empty() ? 0 : POLLOUT;
    pollfd p[2] = {{tty_.fd(), static_cast<short>(POLLIN | out), 0},
                   {signals::wake_fd(), POLLIN, 0}};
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
  tty_.write_all(out_, deadline_ns);
}

}  // namespace vt
