// The show in the terminal it was started from.
#pragma once

#include <functional>

#include "frontends/terminal/terminal_frontend.h"

namespace terminal {

// Runs program on the stand-in PC in real time in this terminal; returns the
// exit status. on_written, when given, hears of every frame sent.
int run_terminal(const std::function<void()>& program, const FrameWritten& on_written = {});

}  // namespace terminal

// The front-end as vantrel3 runs it: the exit status of the process.
int run_in_terminal(const std::function<void()>& program);
