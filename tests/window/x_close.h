// Kept apart from the tests: Xlib's macros clash with GoogleTest's names.
#pragma once

#include <string>

// What a window manager does for the close button: WM_DELETE_WINDOW. Done
// in a process of its own, for at most `seconds`; false, and why, when the
// display cannot be reached, the window is not there, or it hung.
bool close_window(const std::string& display, unsigned long window, double seconds,
                  std::string& error);
