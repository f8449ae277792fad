/*
 * Runs the program under test on a pseudo-terminal and plays the terminal at its other end.
 * start() must come first, as it opens the pair and forks the child. From then on step() is what
 * reads output: it logs each chunk with its time, feeds the screen model, and passes the bytes to
 * answer(), which splits out escape sequences for csi(), osc() and dcs(). Those update the palette
 * and counters and send answers through reply(), where kind_ decides what this terminal leaves
 * unanswered. A wait that doesn't step leaves the program's output unread and its queries
 * unanswered.
 */
#include "tests/terminal/fake_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pty_test {

// The sixteen entries all differ, so a mixed-up index shows. Entry 1 is 1111/d2d2/2021; its blue
// has unequal bytes, so a set with two digits per channel (20 becomes 2020) cannot restore it
// exactly.
std::array<std::array<unsigned, 3>, 16> original_palette() {
  std::array<std::array<unsigned, 3>, 16> p{};
  for (unsigned i = 0; i < 16; ++i) p[i] = {0x1111 * i, 0x0f0f * (15 - i), 0x2020 + i};
  return p;
}

FakeTerminal::FakeTerminal(const Kind& kind)
    : kind_(kind), understands_reset_(kind.understands_reset) {
  palette_ = original_palette();
}

FakeTerminal::~FakeTerminal() {
  // A job is a grandchild in its own process group, so killing pid_ would not reach it. Once a
  // wait has set pid_ to -1, neither is signalled, as the ids may have been reused.
  if (job_ > 0 && job_ != pid_ && pid_ > 0) kill(job_, SIGKILL);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void FakeTerminal::start() {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(kind_.rows);
  ws.ws_col = static_cast<unsigned short>(kind_.columns);
  model_.resize(kind_.rows, kind_.columns);
  int ids[2];
  ASSERT_EQ(pipe(ids), 0);
  int slave = -1;
  ASSERT_EQ(openpty(&master_, &slave, nullptr, nullptr, &ws), 0);
  // The modes as the program will find them, before it can change them.
  termios found{};
  tcgetattr(slave, &found);
  cooked_at_start_ = (found.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
  pid_ = fork();
  ASSERT_GE(pid_, 0);
  if (pid_ == 0) {
    close(master_);
    // Takes a second pty as controlling terminal; the loop below then puts the slave on
    // descriptors 0 to 2, so the program's standard streams are a terminal that does not control
    // it.
    if (kind_.other_controlling_terminal) {
      int other_master = -1, other = -1;
      if (openpty(&other_master, &other, nullptr, nullptr, nullptr) != 0 || login_tty(other) != 0) {
        _exit(127);
      }
    }
    if (kind_.no_controlling_terminal || kind_.other_controlling_terminal) {
      if (kind_.no_controlling_terminal) setsid();
      for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
      close(slave);
    } else if (login_tty(slave) != 0) {
      _exit(127);
    }
    // Must follow the descriptor setup, because hide_pts() checks the name of standard output.
    if (kind_.nameless) hide_pts(kind_.no_proc);
    const std::string term = std::string("TERM=") + (kind_.term ? kind_.term : "");
    const std::string colorterm = std::string("COLORTERM=") + kind_.colorterm;
    const std::string log =
        std::string("VANTREL_PRESENT_LOG=") + (kind_.present_log ? kind_.present_log : "");
    // With no term the list ends one slot early, so TERM is absent rather than empty. Nothing is
    // inherited from the test's own environment.
    const char* env[] = {"PATH=/usr/bin:/bin", colorterm.c_str(), log.c_str(),
                         kind_.term ? term.c_str() : nullptr, nullptr};
    close(ids[0]);
    // The middle process stays in the session as the job's parent, so the job's group is not
    // orphaned and a terminal stop signal can stop it.
    if (kind_.as_a_job) {
      const pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        // A background group that calls tcsetpgrp gets SIGTTOU, which would stop it here. The
        // default is put back because an ignored signal stays ignored across exec.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        execle(VANTREL3, VANTREL3, nullptr, env);
        _exit(127);
      }
      [[maybe_unused]] const ssize_t n = write(ids[1], &job, sizeof job);
      int status = 0;
      while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      // Passes the job's end on as an exit code: 3 stays 3, and death by signal 15 becomes 143.
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    execle(VANTREL3, VANTREL3, nullptr, env);
    _exit(127);
  }
  // While the test held its own copy of the slave, reading the master would never report that the
  // program has gone, and step() relies on that to set ended_.
  close(slave);
  close(ids[1]);
  job_ = pid_;
  if (kind_.as_a_job) {
    pollfd p{ids[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5'000), 1);
    ASSERT_EQ(read(ids[0], &job_, sizeof job_), static_cast<ssize_t>(sizeof job_));
  }
  close(ids[0]);
  started_ = Clock::now();
  fcntl(master_, F_SETFL, O_NONBLOCK);
}

// Reads nothing from the master, so it shows whether the program can exit while its output goes
// unread. Returns the milliseconds taken, or -1 if time runs out.
long FakeTerminal::wait_exit_unread(int ms, int& status) {
  const auto from = Clock::now();
  while (Clock::now() - from < milliseconds(ms)) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return static_cast<long>(
          std::chrono::duration_cast<milliseconds>(Clock::now() - from).count());
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  return -1;
}

int FakeTerminal::unread() const {
  int n = 0;
  ioctl(master_, FIONREAD, &n);
  return n;
}

// True once the unread count has been above zero and unchanged for over 500 ms, so a smaller ms
// can only give false.
bool FakeTerminal::fill_up(int ms) {
  const auto end = Clock::now() + milliseconds(ms);
  int last = -1;
  auto since = Clock::now();
  while (Clock::now() < end) {
    const int now = unread();
    if (now != last) {
      last = now;
      since = Clock::now();
    } else if (now > 0 && Clock::now() - since > milliseconds(500)) {
      return true;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

Clock::time_point FakeTerminal::when_seen(const std::string& s) const {
  const size_t at = all_.find(s);
  if (at == std::string::npos) return Clock::time_point::max();
  // Each entry holds the total length after a read. For 5 bytes found at offset 10, with reads
  // ending at 12 and 20, the answer is the time of the second, which brought the last byte.
  for (const auto& [end, t] : reads_) {
    if (end > at + s.size() - 1) return t;
  }
  return Clock::time_point::max();
}

bool FakeTerminal::wait_stopped(int ms) {
  const std::string stat = "/proc/" + std::to_string(job_) + "/stat";
  const auto end = Clock::now() + milliseconds(ms);
  while (Clock::now() < end) {
    char buf[512] = {};
    if (FILE* f = std::fopen(stat.c_str(), "r")) {
      [[maybe_unused]] const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
      std::fclose(f);
    }
    // The state letter follows the command name in parentheses, and the name may itself contain
    // one, hence the search from the end. An unreadable file leaves buf empty and the loop tries
    // again.
    const char* state = std::strrchr(buf, ')');
    if (state != nullptr && state[1] == ' ' && state[2] == 'T') return true;
    // Keeps draining output, so the program cannot block on a full pty before it stops.
    step(10);
  }
  return false;
}

void FakeTerminal::resize(int cols, int rows) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  model_.resize(rows, cols);
}

void FakeTerminal::send(const std::string& keys) {
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void FakeTerminal::run_for(int ms) {
  const auto end = Clock::now() + milliseconds(ms);
  while (Clock::now() < end && !ended_) step(10);
}

int FakeTerminal::wait_exit() {
  run_until([this] { return ended_; });
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

void FakeTerminal::step(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buf[8192];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) {
    ended_ = true;  // the slave side closed: the program is gone
    return;
  }
  const std::string chunk(buf, static_cast<size_t>(n));
  all_ += chunk;
  reads_.emplace_back(all_.size(), Clock::now());
  model_.write(chunk);
  scan_ += chunk;
  answer();
}

void FakeTerminal::hide_pts(bool no_proc) {
  // Root needs only a mount namespace; other users need a user namespace too for the right to
  // mount. The private remount keeps the mounts below from spreading to the host. Exit code 124
  // means the setup failed, 125 that the terminal still has a name.
  const int flags = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWNS | CLONE_NEWUSER;
  // The process keeps its id through exec.
  const std::string fd_links = "/proc/" + std::to_string(getpid()) + "/fd";
  if (unshare(flags) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", "/dev/pts", "tmpfs", 0, nullptr) != 0 ||
      (no_proc && mount("none", fd_links.c_str(), "tmpfs", 0, nullptr) != 0)) {
    std::perror("hiding /dev/pts");
    _exit(124);
  }
  if (ttyname(STDOUT_FILENO) != nullptr) _exit(125);
}

void FakeTerminal::reply(const std::string& s) {
  // Every reply is queued, not just colours, so the answers keep the order of the questions. Index
  // -1 marks a finished text.
  if (kind_.answers_colours_late && !flushing_) {
    late_.push_back({-1, s});
    return;
  }
  const bool attributes = s.size() > 2 && s.back() == 'c' && s[2] == '?';
  if (attributes ? !kind_.answers_attributes : !kind_.answers_others) return;
  if (!kind_.keyboard_protocol && s.back() == 'u') return;
  [[maybe_unused]] const ssize_t n = write(master_, s.data(), s.size());
}

void FakeTerminal::answer() {
  size_t i = 0;
  for (;;) {
    i = scan_.find('\x1b', i);
    // An unfinished sequence stays in scan_ for the next chunk: from "ab" ESC "[?2" only "ab" is
    // erased below.
    if (i == std::string::npos || i + 1 >= scan_.size()) break;
    const char kind = scan_[i + 1];
    size_t end;
    if (kind == '[') {
      end = i + 2;
      while (end < scan_.size() && (scan_[end] < 0x40 || scan_[end] > 0x7e)) ++end;
      if (end >= scan_.size()) break;
      csi(scan_.substr(i + 2, end - i - 2), scan_[end]);
      ++end;
    } else if (kind == ']' || kind == 'P') {
      end = scan_.find("\x1b\\", i + 2);
      const size_t bel = scan_.find('\x07', i + 2);
      // Either BEL or ESC backslash may end the string, whichever comes first; npos is the largest
      // value, so min picks the one that exists.
      size_t stop = std::min(end, bel);
      if (stop == std::string::npos) break;
      const std::string body = scan_.substr(i + 2, stop - i - 2);
      kind == ']' ? osc(body) : dcs(body);
      end = stop + (stop == bel ? 1 : 2);
    } else {
      end = i + 2;
    }
    i = end;
  }
  scan_.erase(0, i == std::string::npos ? scan_.size() : std::min(i, scan_.size()));
  // In order, the colours as they are now.
  flushing_ = true;
  // Colours are formatted only now, so a query followed by a set in the same chunk reports the new
  // colour. flushing_ stops reply() from appending to late_ during this loop.
  for (const auto& [index, answer] : late_) {
    char s[64];
    if (index >= 0) {
      const auto& c = palette_[static_cast<size_t>(index)];
      std::snprintf(s, sizeof s, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", index, c[0], c[1], c[2]);
    }
    reply(index >= 0 ? std::string(s) : answer);
  }
  flushing_ = false;
  late_.clear();
}

void FakeTerminal::csi(const std::string& params, char final_byte) {
  if (params == "?" && final_byte == 'u') reply("\x1b[?0u");
  if (params == ">11" && final_byte == 'u') ++keyboard_stack_;
  if (params == "<" && final_byte == 'u') --keyboard_stack_;
  if (params == "?2026$" && final_byte == 'p') reply("\x1b[?2026;2$y");
  if (params == "?25$" && final_byte == 'p') reply("\x1b[?25;1$y");
  if (params == "?2004$" && final_byte == 'p') reply("\x1b[?2004;2$y");
  if (params == "?2004") paste_mode_ = final_byte == 'h';
  // The end of a synchronized update counts as one finished frame.
  if (params == "?2026" && final_byte == 'l') {
    ++frames_;
    frame_times_.push_back(Clock::now());
  }
  if (final_byte == 'c' && params.empty()) reply("\x1b[?62;22c");
  if (final_byte == 'q' && !params.empty() && params.back() == ' ') {
    cursor_style_ = std::atoi(params.c_str());
  }
}

void FakeTerminal::osc(const std::string& body) {
  int index = 0;
  unsigned r = 0, g = 0, b = 0;
  if (body == "104") {
    if (understands_reset_) palette_ = original_palette();
    return;
  }
  if (std::sscanf(body.c_str(), "4;%d;", &index) != 1 || index < 0 || index > 15) return;
  if (body.find(";?") != std::string::npos) {
    if (kind_.answers_colours_late) {
      late_.push_back({index, ""});
      return;
    }
    char s[64];
    const auto& c = palette_[static_cast<size_t>(index)];
    std::snprintf(s, sizeof s, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", index, c[0], c[1], c[2]);
    reply(s);
    return;
  }
  if (!kind_.takes_palette_sets) return;
  char rr[8], gg[8], bb[8];
  // The skipped index is not counted, so 3 means all three channels were read. Seven digits at
  // most leave room for the terminator.
  if (std::sscanf(body.c_str(), "4;%*d;rgb:%7[0-9a-fA-F]/%7[0-9a-fA-F]/%7[0-9a-fA-F]", rr, gg,
                  bb) != 3) {
    return;
  }
  const auto scale = [](const char* h) {
    const unsigned v = static_cast<unsigned>(std::strtoul(h, nullptr, 16));
    const size_t len = std::strlen(h);
    // Two digits are widened by repetition, ab to abab; other lengths are taken as they stand.
    return len == 2 ? v * 0x101 : v;
  };
  r = scale(rr);
  g = scale(gg);
  b = scale(bb);
  palette_[static_cast<size_t>(index)] = {r, g, b};
}

void FakeTerminal::dcs(const std::string& body) {
  // The reported cursor style is fixed at 2 and does not follow cursor_style_.
  if (body == "$q q") reply("\x1bP1$r2 q\x1b\\");
}

}  // namespace pty_test
