// The signals the terminal front-end takes: those that end a show (shared
// with the other front-ends), a change of the terminal's size, Ctrl+Z and
// going on again, and the fatal ones that must not leave the terminal raw.
// Each handler notes its signal and wakes the poll loop through the pipe.
#pragma once

#include <termios.h>

#include <string_view>

#include "frontends/common/signals.h"

namespace vt::signals {

using frontends::signals::die_of;
using frontends::signals::drain;
using frontends::signals::termination;
using frontends::signals::wake_fd;

void install();
// True once for each change of the terminal's size.
bool take_resize();
// True once for each SIGTSTP, and for each SIGCONT.
bool take_stop();
bool take_continue();
// Stops the process as SIGTSTP would have; returns once it is continued.
void stop_now();
// What a fatal signal writes to the terminal before the process dies.
void set_emergency(int fd, const termios& modes, std::string_view bytes);
void clear_emergency();

}  // namespace vt::signals
