// Kept apart from the tests: Xlib's macros clash with GoogleTest's names.
#pragma once

#include <string>

// What a window manager does for the close button: WM_DELETE_WINDOW.
bool close_window(const std::string& display, unsigned long window);
