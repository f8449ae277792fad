// The show in this terminal, as vantrel3 runs it, measuring itself: CPU
// time (getrusage) between marks given with SIGUSR1, and when each frame
// went out. At the end it writes what it measured to the file named first.
//   tests/bench/terminal/bench_terminal.sh build   (drives it in tmux)
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "frontends/terminal/run_terminal.h"
#include "show/show.h"

namespace {

int mark_pipe[2];

void on_mark(int) {
  const char b = 0;
  [[maybe_unused]] const ssize_t n = write(mark_pipe[1], &b, 1);
}

struct Mark {
  int64_t host_ns;
  double cpu_s;
};

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Written {
  int64_t frame, host_ns;
  size_t bytes;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: terminal_probe REPORT\n");
    return 2;
  }
  if (pipe(mark_pipe) != 0) return 1;
  std::vector<Mark> marks;
  std::thread marker([&marks] {
    char b;
    while (read(mark_pipe[0], &b, 1) == 1 && b == 0) {
      marks.push_back({pc::Machine::host_ns(), cpu_seconds()});
    }
  });
  signal(SIGUSR1, on_mark);
  std::vector<Written> written;
  written.reserve(100'000);
  const int status = terminal::run_terminal(
      [] {
        program_startup();
        program_entry();
      },
      [&written](int64_t frame, int64_t t, size_t bytes) {
        written.push_back({frame, t, bytes});
      });
  const char stop = 1;
  [[maybe_unused]] const ssize_t n = write(mark_pipe[1], &stop, 1);
  marker.join();

  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "exit status %d, %zu frames written, %zu marks\n", status, written.size(),
               marks.size());
  // Marks come in pairs: CPU and frames between the two of each.
  for (size_t i = 0; i + 1 < marks.size(); i += 2) {
    const double wall = static_cast<double>(marks[i + 1].host_ns - marks[i].host_ns) * 1e-9;
    const double cpu = marks[i + 1].cpu_s - marks[i].cpu_s;
    std::vector<double> gaps;
    int64_t last = -1;
    size_t frames = 0, bytes = 0;
    int64_t last_frame = -2;
    for (const Written& w : written) {
      if (w.host_ns < marks[i].host_ns || w.host_ns > marks[i + 1].host_ns) continue;
      // Pacing: the time between frames that follow each other. A frame
      // that changed nothing on the screen sends nothing, and no interval.
      if (last >= 0 && w.frame == last_frame + 1) {
        gaps.push_back(static_cast<double>(w.host_ns - last) * 1e-6);
      }
      last = w.host_ns;
      last_frame = w.frame;
      ++frames;
      bytes += w.bytes;
    }
    std::fprintf(out,
                 "span %zu: %.2f s wall, %.3f s CPU (%.2f%% of a core), %zu frames out, %zu bytes",
                 i / 2 + 1, wall, cpu, 100.0 * cpu / wall, frames, bytes);
    if (gaps.size() >= 2) {
      std::fprintf(out,
                   ", %zu intervals between successive frames: median %.2f ms, 99th percentile "
                   "%.2f ms, max %.2f ms",
                   gaps.size(), percentile(gaps, 0.5), percentile(gaps, 0.99),
                   percentile(gaps, 1.0));
    }
    std::fprintf(out, "\n");
  }
  std::fclose(out);
  return status;
}
