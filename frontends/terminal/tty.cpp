#include "frontends/terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include "pc/machine.h"

namespace vt {

Tty::~Tty() {
  leave_raw();
  if (fd_ >= 0) ::close(fd_);
}

bool Tty::open() {
  const char* name = ttyname(STDOUT_FILENO);
  return name != nullptr && open(name);
}

bool Tty::open(const char* path) {
  fd_ = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return fd_ >= 0;
}

bool Tty::size(int& columns, int& rows) const {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

bool Tty::enter_raw() {
  if (tcgetattr(fd_, &saved_) != 0) return false;
  termios raw = saved_;
  // Every byte as it comes, nothing echoed or translated, and Ctrl+C, Ctrl+
  // backslash and Ctrl+S are keys like the others. Ctrl+Z stops the show, as
  // it stops any program that has the whole screen.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
  raw_ = true;
  return true;
}

void Tty::leave_raw() {
  if (!raw_) return;
  raw_ = false;
  tcsetattr(fd_, gone_ ? TCSANOW : TCSADRAIN, &saved_);
  tcflush(fd_, TCIFLUSH);
}

ssize_t Tty::read_some(char* buf, size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, n);
    if (got > 0) return got;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    gone_ = true;  // end of file or an error: hung up
    return -1;
  }
}

ssize_t Tty::write_some(std::string_view s) {
  if (gone_) return -1;
  for (;;) {
    const ssize_t put = ::write(fd_, s.data(), s.size());
    if (put >= 0) return put;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    gone_ = true;
    return -1;
  }
}

bool Tty::write_all(std::string_view s, int64_t deadline_ns) {
  while (!s.empty()) {
    const ssize_t put = write_some(s);
    if (put < 0) return false;
    s.remove_prefix(static_cast<size_t>(put));
    if (s.empty()) break;
    const int64_t left = deadline_ns - pc::Machine::host_ns();
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left / 1'000'000 + 1, 1000)));
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      gone_ = true;
      return false;
    }
  }
  return true;
}

int Tty::output_queued() const {
  int n = 0;
  if (ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

// --- signals ------------------------------------------------------------------

namespace signals {
namespace {
int pipe_[2] = {-1, -1};
volatile sig_atomic_t termination_ = 0;
volatile sig_atomic_t resized_ = 0;
volatile sig_atomic_t stop_ = 0;
volatile sig_atomic_t continued_ = 0;
// For the fatal signals: what to write, to where, and the modes to put back.
int emergency_fd_ = -1;
termios emergency_modes_{};
char emergency_bytes_[512];
size_t emergency_len_ = 0;
volatile sig_atomic_t emergency_armed_ = 0;

constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void wake() {
  const int saved = errno;
  const char b = 0;
  [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &b, 1);
  errno = saved;
}

void on_terminate(int sig) {
  if (termination_ == 0) termination_ = sig;
  wake();
}

void on_resize(int) {
  resized_ = 1;
  wake();
}

void on_stop(int) {
  stop_ = 1;
  wake();
}

void on_continue(int) {
  continued_ = 1;
  wake();
}

void on_fatal(int sig) {
  if (emergency_armed_) {
    emergency_armed_ = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    [[maybe_unused]] const ssize_t n = ::write(emergency_fd_, emergency_bytes_, emergency_len_);
    tcsetattr(emergency_fd_, TCSANOW, &emergency_modes_);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void handle(int sig, void (*fn)(int)) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}
}  // namespace

void install() {
  if (pipe_[0] < 0 && pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
  for (int sig : kTerminating) handle(sig, on_terminate);
  for (int sig : kFatal) handle(sig, on_fatal);
  handle(SIGWINCH, on_resize);
  handle(SIGTSTP, on_stop);
  handle(SIGCONT, on_continue);
  handle(SIGPIPE, SIG_IGN);
}

int wake_fd() {
  return pipe_[0];
}
int termination() {
  return termination_;
}

bool take_resize() {
  if (!resized_) return false;
  resized_ = 0;
  return true;
}

bool take_stop() {
  if (!stop_) return false;
  stop_ = 0;
  return true;
}

bool take_continue() {
  if (!continued_) return false;
  continued_ = 0;
  return true;
}

void stop_now() {
  // SIGTSTP's own action, once; the handler is back when we go on.
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  handle(SIGTSTP, on_stop);
}

void drain() {
  char buf[64];
  while (pipe_[0] >= 0 && ::read(pipe_[0], buf, sizeof buf) > 0) {
  }
}

void set_emergency(int fd, const termios& modes, std::string_view bytes) {
  // The handler reads the fields only once the flag says they are whole: the
  // fences keep their stores from moving across the flag's.
  emergency_armed_ = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  emergency_fd_ = fd;
  emergency_modes_ = modes;
  emergency_len_ = std::min(bytes.size(), sizeof emergency_bytes_);
  std::memcpy(emergency_bytes_, bytes.data(), emergency_len_);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  emergency_armed_ = 1;
}

void clear_emergency() {
  emergency_armed_ = 0;
}

void die_of(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}
}  // namespace signals

}  // namespace vt
