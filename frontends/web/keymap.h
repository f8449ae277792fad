// The PC key at a position of the host's keyboard, as the browser names the
// position (KeyboardEvent.code).
#pragma once

#include <string_view>

#include "pc/keyboard.h"

namespace web {

struct Position {
  const char* code;  // KeyboardEvent.code
  const char* name;  // in pc/keys.h
};
extern const Position positions[];
extern const int position_count;

// False for a position the PC's keyboard does not have.
bool pc_key(std::string_view code, pc::Key& key);

}  // namespace web
