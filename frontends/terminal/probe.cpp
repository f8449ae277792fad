#include "frontends/terminal/probe.h"

#include <poll.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/machine.h"

namespace vt {

bool Answers::take(const Event& e) {
  switch (e.type) {
    case Event::Type::Key:
      return false;
    case Event::Type::DeviceAttributes:
      answered = true;
      return true;
    case Event::Type::KeyboardFlags:
      keyboard_flags = e.value;
      return true;
    case Event::Type::Mode:
      if (e.number == 2026) sync_mode = e.value;
      if (e.number == 25) cursor_mode = e.value;
      if (e.number == 2004) paste_mode = e.value;
      return true;
    case Event::Type::CursorStyle:
      cursor_style = e.value;
      return true;
    case Event::Type::PaletteColor:
      if (e.number < 16) {
        have_color.set(static_cast<size_t>(e.number));
        for (int c = 0; c < 3; ++c) colors[static_cast<size_t>(e.number)][c] = e.rgb[c];
      }
      return true;
  }
  return false;
}

std::string palette_questions() {
  std::string q;
  for (int i = 0; i < 16; ++i) q += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";
  return q + "\x1b[c";
}

std::string questions(bool ask_strings) {
  std::string q = "\x1b[?u\x1b[?2026$p\x1b[?25$p\x1b[?2004$p";
  if (!ask_strings) return q + "\x1b[c";
  return q + "\x1bP$q q\x1b\\" + palette_questions();
}

Answers ask(Tty& tty, InputDecoder& decoder, const std::string& q, int64_t deadline_ns,
            bool through_signals) {
  Answers a;
  if (!tty.write_all(q, deadline_ns)) return a;
  std::vector<Event> events;
  char buf[1024];
  while (!a.answered && (through_signals || signals::termination() == 0)) {
    const int64_t left = deadline_ns - pc::Machine::host_ns();
    if (left <= 0) break;
    pollfd p[2] = {{tty.fd(), POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
    const timespec ts = pc::to_timespec(left);
    if (ppoll(p, 2, &ts, nullptr) < 0) continue;
    if (p[1].revents) signals::drain();
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    if (!(p[0].revents & POLLIN)) continue;
    const ssize_t n = tty.read_some(buf, sizeof buf);
    if (n < 0) break;
    events.clear();
    decoder.feed(std::string_view(buf, static_cast<size_t>(n)), pc::Machine::host_ns(), events);
    for (const Event& e : events) a.take(e);
  }
  return a;
}

}  // namespace vt
