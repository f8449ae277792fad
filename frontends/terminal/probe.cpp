/*
 * Sends questions to the terminal and waits for what it answers. ask() passes each read through
 * the decoder and folds the events into an Answers, which may come back partly filled after a
 * timeout, signal or failure, so callers check the fields they need. palette_takes_sets() builds
 * on it and needs the trial colour's old value in `found`, as it writes that back.
 */
#include "frontends/terminal/probe.h"

#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/terminal/sequences.h"
#include "frontends/terminal/signals.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace terminal {

Answers ask(Tty& tty, InputDecoder& decoder, const std::string& q, int64_t deadline_ns,
            bool through_signals) {
  Answers a;
  if (!tty.write_all(q, deadline_ns)) return a;
  std::vector<Event> events;
  char buf[1024];
  while (!a.answered && (through_signals || signals::termination() == 0)) {
    // Worked out anew each round, so wake-ups and keys do not stretch the deadline.
    const int64_t left = signals::bounded(deadline_ns) - pc::Machine::host_ns();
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

bool palette_takes_sets(Tty& tty, InputDecoder& decoder, const Answers& found,
                        int64_t deadline_ns) {
  constexpr int REGISTER = 1;
  const auto& was = found.colors[REGISTER];
  int trial[3];
  // Flipping the top bit moves each component by 128, so an ignored set cannot pass for a taken
  // one: FFFFh gives FFh, then 7Fh.
  for (int c = 0; c < 3; ++c) trial[c] = (was[c] >> 8) ^ 0x80;
  // Put back only once the answer is in, or overdue: some terminals answer
  // with the colour as it is once all they were sent is done.
  const std::string q = seq::set_color(REGISTER, {trial[0], trial[1], trial[2]}) +
                        seq::ask_color(REGISTER) + std::string(seq::ASK_DEVICE_ATTRIBUTES);
  const Answers got = ask(tty, decoder, q, deadline_ns);
  // With a second of its own, since the wait may have used up deadline_ns.
  tty.write_all(seq::set_color16(REGISTER, was), pc::Machine::host_ns() + 1'000'000'000);
  if (!got.have_color[REGISTER]) return false;
  for (int c = 0; c < 3; ++c) {
    if (got.colors[REGISTER][static_cast<size_t>(c)] >> 8 != trial[c]) return false;
  }
  return true;
}

}  // namespace terminal
