// The signals the terminal front-end takes: those that end a show (shared
// with the other front-ends), a change of the terminal's size, Ctrl+Z and
// going on again, and the fatal ones that must not leave the terminal raw.
// Each handler notes its signal and wakes the poll loop through the pipe.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string_view>

#include "frontends/common/signals.h"

namespace terminal::signals {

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
// Once the run is over: a further ending signal writes what set_emergency
// holds and ends the process at once, whatever it waits for.
void end_at_once();
// How long the terminal is given to take its state back after an ending
// signal: a terminal that stopped reading must not hold the process.
constexpr int64_t GIVE_BACK_NS = 400'000'000;
// `deadline_ns`, or earlier once an ending signal has come.
int64_t bounded(int64_t deadline_ns);

}  // namespace terminal::signals
