/*
 * Turns a terminating signal into a stored number and a readable pipe end, so that an event wait
 * can stop and the process can later end through die_of.
 */
#include "frontends/window/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace window::signals {

namespace {
int pipe_[2] = {-1, -1};
volatile sig_atomic_t termination_ = 0;

void on_terminate(int sig) {
  if (termination_ == 0) termination_ = sig;
  const int saved = errno;
  const char b = 0;
  // A full pipe makes this fail at once rather than block; the bytes already there keep the read
  // end readable.
  [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &b, 1);
  errno = saved;
}
}  // namespace

void install() {
  if (pipe_[0] < 0 && pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    struct sigaction sa {};
    sa.sa_handler = on_terminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
  }
}

int wake_fd() {
  return pipe_[0];
}

int termination() {
  return termination_;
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

}  // namespace window::signals
