// The show in the terminal it was started from.
#pragma once

#include <functional>

#include "platform/terminal/frontend.h"

namespace vt {

// Runs program on the stand-in PC in real time in this terminal; returns the
// exit status. on_written, when given, hears of every frame sent.
int run_terminal(const std::function<void()>& program, const FrameWritten& on_written = {});

}  // namespace vt
