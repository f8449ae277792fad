// What the terminal can do, from terminfo, the environment and its own
// answers to the questions of questions.h.
#pragma once

#include <cstdint>
#include <string>

#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/questions.h"
#include "frontends/terminal/renderer.h"
#include "frontends/terminal/tty.h"

namespace terminal {

// Asks and waits for the answers, at most until the host time deadline_ns.
// Keys typed meanwhile are dropped. Stops early on a terminating signal
// unless `through_signals` (when putting the terminal back).
Answers ask(Tty& tty, InputDecoder& decoder, const std::string& q, int64_t deadline_ns,
            bool through_signals = false);

// Whether the terminal's palette takes what is set: one of the 16, found
// as `found` holds it, set to a colour it does not hold, asked for and put
// back, the answer awaited until deadline_ns. Some terminals answer palette
// questions but ignore sets.
bool palette_takes_sets(Tty& tty, InputDecoder& decoder, const Answers& found, int64_t deadline_ns);

// What terminfo tells of the terminal TERM names.
struct Terminfo {
  bool named = false;        // TERM is set
  bool known = false;        // and terminfo has an entry for it
  bool moves_cursor = true;  // it can put the cursor anywhere
  Capabilities caps;         // colour depth (COLORTERM too), scrolling regions
};
Terminfo read_terminfo(int fd);

}  // namespace terminal
