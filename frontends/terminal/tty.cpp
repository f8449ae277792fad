#include "frontends/terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "frontends/terminal/signals.h"
#include "pc/machine.h"

namespace terminal {

Tty::~Tty() {
  // The modes go back through fd_, so this has to come before the close.
  leave_raw();
  if (fd_ >= 0) ::close(fd_);
}

namespace {
// The session whose controlling terminal `fd` is; -1 when none.
pid_t session_of(int fd) {
  pid_t sid = -1;
  return ioctl(fd, TIOCGSID, &sid) == 0 ? sid : -1;
}
}  // namespace

bool Tty::open() {
  // By its name; where it has none that can be seen here (a chroot with a
  // devpts of its own, a container that hides the host's), as the
  // controlling terminal, when that is the one on standard output; else
  // through the descriptor's own link.
  if (const char* name = ttyname(STDOUT_FILENO); name != nullptr && open(name)) return true;
  const int why = errno;
  if (open("/dev/tty")) {
    // A terminal is the controlling one of one session at most.
    if (session_of(STDOUT_FILENO) == session_of(fd_)) return true;
    ::close(fd_);
    fd_ = -1;
  }
  if (open("/proc/self/fd/1")) return true;
  errno = why;
  return false;
}

bool Tty::open(const char* path) {
  fd_ = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return fd_ >= 0;
}

bool Tty::size(int& columns, int& rows) const {
  winsize ws{};
  // A size of 0 counts as unknown, and on failure the caller's columns and rows stay untouched.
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
  // With VMIN at 0, a read with nothing typed could return 0, which read_some takes for a hang-up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
  raw_ = true;
  return true;
}

void Tty::leave_raw() {
  if (!raw_) return;
  raw_ = false;
  // What is still queued goes out first, for as long as the terminal takes
  // it; the modes are set without waiting on it.
  const int64_t deadline = signals::bounded(pc::Machine::host_ns() + 1'000'000'000);
  while (!gone_ && output_queued() > 0 && pc::Machine::host_ns() < deadline) {
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, 10);
  }
  tcsetattr(fd_, TCSANOW, &saved_);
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
    // An ending signal that comes meanwhile brings the deadline closer.
    const int64_t left = signals::bounded(deadline_ns) - pc::Machine::host_ns();
    if (left <= 0) return false;
    pollfd p[2] = {{fd_, POLLOUT, 0}, {signals::wake_fd(), POLLIN, 0}};
    ::poll(p, 2, static_cast<int>(std::min<int64_t>(left / 1'000'000 + 1, 1000)));
    if (p[1].revents) signals::drain();
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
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

}  // namespace terminal
