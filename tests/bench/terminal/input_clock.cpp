// Does input from the terminal slow the show's clock? The real-time
// terminal path on a pseudo-terminal of its own, fed key events at a
// steady rate, while a program on the stand-in draws one change a frame
// with the keyboard hook installed. Prints the intervals between frames
// sent (70.086 a second: 14.27 ms) for each rate.
//   build/tests/bench/terminal/terminal_input_clock [SECONDS] [KEY]
// KEY: x (ignored by the program, the default) or down (an arrow).
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontends/terminal/terminal_frontend.h"
#include "keyboard/keyboard.h"
#include "palette/palette.h"
#include "platform/hardware.h"
#include "show/show.h"

namespace {

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct Figures {
  size_t frames = 0, skipped = 0;
  double median_ms = 0, p99_ms = 0, max_ms = 0;
};

Figures measure(int rate, double seconds, const std::string& key) {
  int master = -1, slave = -1;
  char name[256];
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  if (openpty(&master, &slave, name, nullptr, &ws) != 0) {
    std::perror("openpty");
    return {};
  }
  terminal::Tty tty;
  if (!tty.open(name) || !tty.enter_raw()) {
    std::perror(name);
    return {};
  }
  std::atomic<bool> done{false};
  // The terminal's side: takes the frames, sends the keys.
  std::thread reader([&] {
    char buf[65536];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) [[maybe_unused]]
        const ssize_t n = read(master, buf, sizeof buf);
    }
  });
  std::thread writer([&] {
    if (rate == 0) return;
    const auto step = std::chrono::nanoseconds(1'000'000'000 / rate);
    auto next = std::chrono::steady_clock::now();
    while (!done) {
      next += step;
      std::this_thread::sleep_until(next);
      [[maybe_unused]] const ssize_t n = write(master, key.data(), key.size());
    }
  });

  terminal::InputDecoder decoder;
  terminal::Capabilities caps;
  caps.depth = terminal::ColorDepth::Direct;
  terminal::Renderer renderer(caps);
  std::vector<std::pair<int64_t, int64_t>> written;
  written.reserve(100'000);
  terminal::TerminalFrontend frontend(
      tty, decoder, renderer,
      [&](int64_t frame, int64_t host, size_t) { written.emplace_back(frame, host); });
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  options.frontend = &frontend;
  pc::Machine& machine = pc::Machine::boot(options);
  machine.keyboard().set_typematic(false);
  const int frames = static_cast<int>(seconds * 70.086);
  machine.run([frames] {
    program_startup();
    install_keyboard_hook();
    for (int i = 0; i < frames; ++i) {
      wait_vertical_retrace();
      poke_byte(0xB800, 0, static_cast<uint8_t>('A' + i % 26));
    }
    remove_keyboard_hook();
  });
  done = true;
  writer.join();
  reader.join();
  tty.leave_raw();
  close(master);
  close(slave);

  Figures f;
  std::vector<double> gaps;
  // The first second settles; then every interval between frames sent.
  for (size_t i = 71; i < written.size(); ++i) {
    gaps.push_back(static_cast<double>(written[i].second - written[i - 1].second) / 1e6);
    f.skipped += static_cast<size_t>(written[i].first - written[i - 1].first - 1);
  }
  f.frames = gaps.size();
  f.median_ms = percentile(gaps, 0.5);
  f.p99_ms = percentile(gaps, 0.99);
  f.max_ms = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const std::string which = argc > 2 ? argv[2] : "x";
  const std::string key = which == "down" ? "\x1b[B" : "x";
  std::printf("key events '%s', %.1f s a rate; frames every 14.27 ms expected\n", which.c_str(),
              seconds);
  std::printf("%8s %8s %8s %10s %10s %10s\n", "events/s", "frames", "skipped", "median ms",
              "p99 ms", "max ms");
  for (int rate : {0, 30, 100, 500}) {
    const Figures f = measure(rate, seconds, key);
    std::printf("%8d %8zu %8zu %10.2f %10.2f %10.2f\n", rate, f.frames, f.skipped, f.median_ms,
                f.p99_ms, f.max_ms);
  }
  return 0;
}
