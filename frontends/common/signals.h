// The signals that end a show (SIGTERM, SIGINT, SIGHUP, SIGQUIT): noted and
// turned into a wake-up of the front-end's wait through a pipe, so that the
// run ends, the front-end puts the host back as it was, and the process then
// dies of the signal as it would have without us (the shell's status
// 128 + N).
#pragma once

#include <cstdint>
#include <functional>

#include "frontends/common/run_show.h"

namespace frontends::signals {

// Called by a front-end's entry on a POSIX host, whose open() installs the
// handlers: runs the show's life cycle on `host`, and if an ending signal
// came, dies of it once the host has given the display back; else returns
// the exit status.
int run_show_posix(Host& host, const std::function<void()>& program);

void install();
int wake_fd();      // readable once a signal has come
int termination();  // the signal that came, 0 for none
// The host time (CLOCK_MONOTONIC, ns) at which it came, 0 for none.
int64_t termination_ns();
// From now on an ending signal does not wait for the front-end: `last`
// (async-signal-safe, may be null) runs, then the signal's default action.
void end_at_once(void (*last)());
// Empties the pipe, so that the next wait sleeps again.
void drain();
// What a front-end's own handlers call to wake its wait: async-signal-safe.
void wake();
// Sets `fn` as the handler of `sig`; system calls it cuts into go on.
void handle(int sig, void (*fn)(int));
// Takes `sig`'s default action now (it may return, as a stop does).
void raise_default(int sig);
// Dies of `sig` with its default action.
[[noreturn]] void die_of(int sig);

}  // namespace frontends::signals
