// From the start of vantrel3 on a pseudo-terminal to its first frame (the
// read that brought the first screen clear), against the made-up terminal of
// the pty tests answering all its questions, only the device attributes, or
// nothing (the program waits out its bound then).
//   build/tests/bench/terminal/terminal_first_frame [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/terminal/fake_terminal.h"

namespace {

using pty_test::FakeTerminal;
using pty_test::Kind;

struct Answers {
  const char* name;
  Kind kind;
};

// ms to the first frame, -1 where none came within 5 s.
long first_frame_ms(const Kind& kind) {
  FakeTerminal term(kind);
  term.start();
  if (term.pid() <= 0) return -1;
  if (!term.run_until([&] { return term.output().find("\x1b[2J") != std::string::npos; }, 5'000)) {
    return -1;
  }
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               term.when_seen("\x1b[2J") - term.started())
                               .count());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const Answers cases[] = {
      {"all its questions", Kind{}},
      {"only the device attributes", Kind{true, false, true, false}},
      {"nothing", Kind{true, false, false, false}},
  };
  int status = 0;
  for (const Answers& a : cases) {
    std::vector<long> ms;
    std::string list;
    for (int i = 0; i < runs; ++i) {
      const long t = first_frame_ms(a.kind);
      if (t < 0) {
        std::fprintf(stderr, "no first frame within 5 s (answering %s)\n", a.name);
        status = 1;
        continue;
      }
      ms.push_back(t);
      list += (list.empty() ? "" : " ") + std::to_string(t);
    }
    if (ms.empty()) continue;
    std::vector<long> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("first frame, a terminal answering %s: median %ld ms, most %ld ms (%s)\n", a.name,
                sorted[sorted.size() / 2], sorted.back(), list.c_str());
  }
  return status;
}
