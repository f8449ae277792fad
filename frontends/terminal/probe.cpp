#include "frontends/terminal/probe.h"

#include <poll.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/terminal/signals.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace vt {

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
