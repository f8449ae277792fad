// The stand-in's DOS: the screen a user leaves behind at its prompt, the
// Ctrl+Break handler in vector 1Bh, and INT 21h's vector calls.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/frontend.h"
#include "platform/hardware.h"

namespace pc {

class Machine;

// The screen a DOS user leaves behind; `attribute` is that of every cell.
std::vector<Cell> dos_prompt_screen(uint8_t attribute = 0x07);

// Puts DOS's Ctrl+Break handler in vector 1Bh.
void dos_install(Machine& m);
// INT 21h: set (25h) and get (35h) an interrupt vector.
void dos_call(Machine& m, Registers& r);

}  // namespace pc
