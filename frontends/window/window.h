// The show in a window, as a VGA monitor shows it.
#pragma once

#include <functional>

// Runs program on the stand-in PC in real time in a window; returns the exit
// status of the process.
int run_in_window(const std::function<void()>& program);
