// Bytes a frame of a held Down costs, measured on vantrel3 itself: the real
// program on a pseudo-terminal of ours with a real terminfo entry
// (TERM=xterm-256color, a terminal that answers only the device attributes),
// its own record of the bytes it sent for each frame and the bytes that came
// through the pty; beside it ncurses drawing the same frames (run headless)
// on the same terminfo entry.
//   build/tests/bench/terminal/terminal_output_pty
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"
#include "frontends/terminal/renderer.h"
#include "images/cp437.h"
#include "show/show.h"
// curses defines macros by the names of common functions: last.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Logged {
  int64_t frame;
  size_t bytes;
  std::vector<std::string> rows;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

// The window (rows 0-19) moved up by one row from a to b.
bool scrolled_one(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (int r = 0; r < 19; ++r) {
    if (b[static_cast<size_t>(r)] != a[static_cast<size_t>(r + 1)]) return false;
  }
  return b[0] != a[0];
}

// The real program, held Down in its first document. Returns the bytes it
// sent for each frame that scrolled by one row, and those through the pty.
bool run_program(std::vector<double>& per_frame, double& through_pty, bool& used_region,
                 size_t& first_frame) {
  char log[] = "/tmp/vantrel-output-XXXXXX";
  const int lfd = mkstemp(log);
  if (lfd < 0) return false;
  close(lfd);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    const std::string log_env = std::string("VANTREL_PRESENT_LOG=") + log;
    const char* env[] = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                         log_env.c_str(), nullptr};
    execle(VANTREL3, VANTREL3, nullptr, env);
    _exit(127);
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  const auto start = Clock::now();
  const auto at = [&](double s) { return start + std::chrono::milliseconds(int(s * 1000)); };
  std::string scan;
  size_t hold_bytes = 0;
  bool held = false;
  auto next_repeat = at(4.0);
  int escapes = 0;
  bool spaced = false;
  int status = -1;
  while (Clock::now() < at(20)) {
    pollfd p{master, POLLIN, 0};
    ::poll(&p, 1, 5);
    char buf[65536];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      const std::string chunk(buf, static_cast<size_t>(n));
      scan += chunk;
      if (held) {
        hold_bytes += chunk.size();
        if (chunk.find("r\x1b[") != std::string::npos || chunk.find(";20r") != std::string::npos) {
          used_region = true;
        }
      }
      // Only the device attributes are answered: a plain terminal.
      if (scan.find("\x1b[c") != std::string::npos) {
        [[maybe_unused]] const ssize_t w = write(master, "\x1b[?62;22c", 9);
        scan.clear();
      }
      if (scan.size() > 4096) scan.erase(0, scan.size() - 16);
    }
    const auto now = Clock::now();
    if (!spaced && now >= at(1.5)) {
      [[maybe_unused]] const ssize_t w = write(master, " ", 1);
      spaced = true;
    }
    // Down held: a terminal's repeat, 30 a second, for two seconds.
    if (now >= next_repeat && now < at(6.0)) {
      held = true;
      [[maybe_unused]] const ssize_t w = write(master, "\x1b[B", 3);
      next_repeat += std::chrono::milliseconds(33);
    }
    if (now >= at(6.3)) held = false;
    if (escapes < 3 && now >= at(7.0 + 1.5 * escapes)) {
      [[maybe_unused]] const ssize_t w = write(master, "\x1b", 1);
      ++escapes;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);

  std::ifstream in(log);
  std::string line;
  std::vector<Logged> frames;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Logged l;
    long long host = 0;
    int level = 0;
    s >> l.frame >> host >> l.bytes >> level;
    std::string h;
    while (s >> h) l.rows.push_back(h);
    if (l.rows.size() == 25) frames.push_back(l);
  }
  unlink(log);
  first_frame = frames.empty() ? 0 : frames.front().bytes;
  size_t scrolled = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    if (frames[i].bytes > 0 && scrolled_one(frames[i - 1].rows, frames[i].rows)) {
      per_frame.push_back(static_cast<double>(frames[i].bytes));
      ++scrolled;
    }
  }
  through_pty = scrolled ? static_cast<double>(hold_bytes) / static_cast<double>(scrolled) : 0;
  return !per_frame.empty();
}

// ncurses on the same terminfo entry, drawing the headless frames of a held
// Down one after another; bytes per frame that scrolled by one row.
std::vector<double> run_ncurses() {
  std::vector<headless::ScriptAction> actions;
  std::string error;
  headless::parse_script("wait 60 tap Space wait 400 hold Down 140", actions, error);
  const headless::HeadlessResult run = headless::run_headless(actions, [] {
    program_startup();
    program_entry();
  });
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* screen = newterm("xterm-256color", out, in);
  std::vector<double> bytes;
  if (screen == nullptr) return bytes;
  set_term(screen);
  start_color();
  idlok(stdscr, TRUE);
  // One pair for each attribute: its colours, the nearest of 256.
  for (int a = 0; a < 256; ++a) {
    const pc::Frame& f = run.frames.front();
    init_pair(static_cast<short>(a + 1),
              static_cast<short>(terminal::nearest_256(f.colors[a & 15])),
              static_cast<short>(terminal::nearest_256(f.colors[(a >> 4) & 7])));
  }
  const auto draw = [](const pc::Frame& f) {
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        const pc::Cell& cell = f.cell(c, r);
        wchar_t wc[2] = {static_cast<wchar_t>(cp437::to_unicode[cell.character]), 0};
        if (cell.character == 0) wc[0] = L' ';
        cchar_t cc;
        setcchar(&cc, wc, A_NORMAL, static_cast<short>(cell.attribute & 0x7F) + 1, nullptr);
        if (r == 24 && c == 79) continue;  // the last cell would scroll the screen
        mvadd_wch(r, c, &cc);
      }
    }
    wnoutrefresh(stdscr);
    doupdate();
  };
  const auto rows = [](const pc::Frame& f) {
    std::vector<std::string> v;
    for (int r = 0; r < 25; ++r) {
      std::string row;
      for (int c = 0; c < 80; ++c) {
        row += static_cast<char>(f.cell(c, r).character);
        row += static_cast<char>(f.cell(c, r).attribute);
      }
      v.push_back(row);
    }
    return v;
  };
  long size = 0;
  for (size_t i = 0; i < run.frames.size(); ++i) {
    draw(run.frames[i]);
    std::fflush(out);
    const long now = std::ftell(out);
    if (i > 0 && scrolled_one(rows(run.frames[i - 1]), rows(run.frames[i]))) {
      bytes.push_back(static_cast<double>(now - size));
    }
    size = now;
  }
  endwin();
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
  return bytes;
}

// ncurses's first frame of the blank screen the program starts from (spaces,
// light grey on black), on the same terminfo entry.
long ncurses_first_frame() {
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* screen = newterm("xterm-256color", out, in);
  if (screen == nullptr) return -1;
  set_term(screen);
  start_color();
  init_pair(1, static_cast<short>(terminal::nearest_256(pc::default_text_color(7))),
            static_cast<short>(terminal::nearest_256(pc::default_text_color(0))));
  bkgdset(COLOR_PAIR(1));
  for (int r = 0; r < 25; ++r) mvhline(r, 0, ' ', 80);
  wnoutrefresh(stdscr);
  doupdate();
  std::fflush(out);
  const long bytes = std::ftell(out);
  endwin();
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
  return bytes;
}

}  // namespace

int main() {
  setlocale(LC_ALL, "C.UTF-8");
  std::vector<double> program;
  double pty = 0;
  bool region = false;
  size_t first = 0;
  if (!run_program(program, pty, region, first)) {
    std::fprintf(stderr, "the program's run gave no scrolled frames\n");
    return 1;
  }
  const std::vector<double> curses = run_ncurses();
  std::printf("held Down, TERM=xterm-256color (terminfo), bytes per frame that scrolled one row\n");
  std::printf("%-44s %8s %8s %8s\n", "", "frames", "median", "mean");
  std::printf("%-44s %8zu %8.0f %8.0f\n", "vantrel3 on a pty, its own record", program.size(),
              median(program), mean(program));
  std::printf("%-44s %8s %8s %8.0f\n", "vantrel3 on a pty, read from the pty", "", "", pty);
  std::printf("%-44s %8zu %8.0f %8.0f\n", "ncurses, the same frames (headless)", curses.size(),
              median(curses), mean(curses));
  std::printf("scroll region set while scrolling: %s\n", region ? "yes" : "no");
  std::printf(
      "\nthe first frame, a blank screen: vantrel3 %zu bytes (its own record), ncurses %ld\n",
      first, ncurses_first_frame());
  return 0;
}
