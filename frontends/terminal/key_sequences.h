// The keys behind what terminals send: one table of rows, each a form of
// sequence, its byte, number or final byte, and the PC key it stands for.
#pragma once

#include <cstdint>

#include "pc/keyboard.h"

namespace terminal {

// How a terminal sends a key.
enum class Form : uint8_t {
  Byte,    // a byte of its own, or after ESC (with Alt)
  Csi,     // ESC [ final, or ESC [ 1 ; modifiers final
  Ss3,     // ESC O final: the application cursor and keypad keys
  Tilde,   // ESC [ number ~, or ESC [ number ; modifiers ~
  LinuxF,  // ESC [ [ final: the Linux console's F1 to F5
  Code,    // ESC [ code u: the keyboard protocol's key codes
};

// The PC gets the key alone, whatever modifiers came with it or the
// sequence stands for (a shifted digit, a control byte).
struct KeySequence {
  Form form;
  uint32_t number;  // the byte, final byte, number or code
  pc::Key key;
};

// The PC key of a sequence; false when the PC has no such key. SS3 finals
// that are no keypad key are the cursor keys' finals after CSI, and key
// codes below 80h are the bytes of the same keys.
bool sequence_key(Form form, uint32_t number, pc::Key& key);

}  // namespace terminal
