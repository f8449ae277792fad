// The signals that end the show in a window (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT): noted and turned into a wake-up of the event wait, so that the
// run ends, the window closes, and the process then dies of the signal as
// it would have without us (the shell's status 128 + N).
#pragma once

namespace window::signals {

void install();
int wake_fd();      // readable once a signal has come
int termination();  // the signal that came, 0 for none
// Dies of `sig` with its default action.
[[noreturn]] void die_of(int sig);

}  // namespace window::signals
