#include "frontends/terminal/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace terminal::signals {

namespace {
using frontends::signals::handle;
using frontends::signals::wake;

volatile sig_atomic_t resized_ = 0;
volatile sig_atomic_t stop_ = 0;
volatile sig_atomic_t continued_ = 0;
// For the fatal signals: what to write, to where, and the modes to put back.
int emergency_fd_ = -1;
termios emergency_modes_{};
char emergency_bytes_[512];
size_t emergency_len_ = 0;
volatile sig_atomic_t emergency_armed_ = 0;

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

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

// The descriptor is non-blocking and the modes are set at once: neither
// waits for a terminal that does not read.
void emergency() {
  if (emergency_armed_) {
    emergency_armed_ = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    [[maybe_unused]] const ssize_t n = ::write(emergency_fd_, emergency_bytes_, emergency_len_);
    tcsetattr(emergency_fd_, TCSANOW, &emergency_modes_);
  }
}

void on_fatal(int sig) {
  emergency();
  signal(sig, SIG_DFL);
  raise(sig);
}
}  // namespace

void install() {
  frontends::signals::install();
  for (int sig : kFatal) handle(sig, on_fatal);
  handle(SIGWINCH, on_resize);
  handle(SIGTSTP, on_stop);
  handle(SIGCONT, on_continue);
  handle(SIGPIPE, SIG_IGN);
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
  frontends::signals::raise_default(SIGTSTP);
  handle(SIGTSTP, on_stop);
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

void end_at_once() {
  frontends::signals::end_at_once(emergency);
}

int64_t bounded(int64_t deadline_ns) {
  const int64_t at = frontends::signals::termination_ns();
  return at == 0 ? deadline_ns : std::min(deadline_ns, at + GIVE_BACK_NS);
}

}  // namespace terminal::signals
