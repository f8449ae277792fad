// What the terminal can do, from terminfo, the environment and its own
// answers to the questions of questions.h.
#pragma once

#include <cstdint>
#include <string>

#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/questions.h"
#include "frontends/terminal/renderer.h"
#include "frontends/terminal/tty.h"

namespace vt {

// Asks and waits for the answers, at most until the host time deadline_ns.
// Keys typed meanwhile are dropped. Stops early on a terminating signal
// unless `through_signals` (when putting the terminal back).
Answers ask(Tty& tty, InputDecoder& decoder, const std::string& q, int64_t deadline_ns,
            bool through_signals = false);

// Colour depth from COLORTERM and terminfo; scrolling regions from terminfo.
Capabilities terminfo_capabilities(int fd);

}  // namespace vt
