// The show in a window, as a VGA monitor shows it.
#pragma once

#include <functional>

// Runs program on the stand-in PC in real time in a window; returns the exit
// status of the process. The window's code and the libraries it needs (SDL,
// X11 and all they bring) are a part of their own, loaded only now: a run in
// the terminal or headless never loads them.
int run_in_window(const std::function<void()>& program);

// The window's part: the one name it gives the program, and the build it
// comes from, which must be the program's own (it uses the program's code).
extern "C" {
int vantrel3_window_run(const std::function<void()>* program);
extern const char vantrel3_window_build[];
}
