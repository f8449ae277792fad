/*
 * Notes the first ending signal and wakes whoever waits on wake_fd(), so that the display can be
 * closed in order before the process dies of that signal. install() makes the pipe the wake goes
 * through; end_at_once() swaps in handlers that end the process directly.
 */
#include "frontends/common/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace frontends::signals {

namespace {
int pipe_[2] = {-1, -1};
volatile sig_atomic_t termination_ = 0;
std::atomic<int64_t> termination_ns_{0};
static_assert(std::atomic<int64_t>::is_always_lock_free);
void (*last_)() = nullptr;

constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void on_terminate(int sig) {
  if (termination_ == 0) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Stored before the flag, so that whoever sees the flag finds the time set.
    termination_ns_.store(int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec);
    termination_ = sig;
  }
  wake();
}

void on_terminate_at_once(int sig) {
  if (last_ != nullptr) last_();
  raise_default(sig);
}
}  // namespace

void install() {
  if (pipe_[0] < 0 && pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
  for (int sig : kTerminating) handle(sig, on_terminate);
}

int wake_fd() {
  return pipe_[0];
}

int termination() {
  return termination_;
}

int64_t termination_ns() {
  return termination_ != 0 ? termination_ns_.load() : 0;
}

void end_at_once(void (*last)()) {
  // Set before the handlers that call it, as a signal may come between.
  last_ = last;
  for (int sig : kTerminating) handle(sig, on_terminate_at_once);
}

void drain() {
  char buf[64];
  while (pipe_[0] >= 0 && ::read(pipe_[0], buf, sizeof buf) > 0) {
  }
}

void wake() {
  // A handler may interrupt code that has yet to read errno.
  const int saved = errno;
  const char b = 0;
  [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &b, 1);
  errno = saved;
}

void handle(int sig, void (*fn)(int)) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void raise_default(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A signal is blocked inside its own handler; still blocked, raise() would leave it pending.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void die_of(int sig) {
  raise_default(sig);
  // Reached only if the signal did not end the process: SIGTERM, 15, gives 143.
  _exit(128 + sig);
}

int run_show_posix(Host& host, const std::function<void()>& program) {
  const int status = run_show(host, program);
  if (const int sig = termination()) die_of(sig);
  return status;
}

}  // namespace frontends::signals
