// What the terminal can do, from terminfo, the environment and its own
// answers to a few questions.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/renderer.h"
#include "frontends/terminal/tty.h"

namespace vt {

struct Answers {
  bool answered = false;    // the device attributes came back: all the others are in
  int keyboard_flags = -1;  // -1: no keyboard protocol
  int sync_mode = 0;        // DECRPM states: 0 unknown, 1 set, 2 reset, ...
  int cursor_mode = 0;      // mode 25
  int paste_mode = 0;       // mode 2004
  int cursor_style = -1;
  std::bitset<16> have_color;
  std::array<std::array<uint16_t, 3>, 16> colors{};

  bool palette_known() const { return have_color.all(); }
  // Folds one answer in; false for an event that is no answer.
  bool take(const Event& e);
};

// The questions: keyboard protocol, synchronized output, the modes we
// change, the cursor style and the 16 colours; the device attributes last.
std::string questions(bool ask_strings);
// The 16 colours only, and the device attributes.
std::string palette_questions();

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

}  // namespace vt
