// The PC key at a position of the host's keyboard.
#pragma once

#include <SDL2/SDL_scancode.h>

#include "pc/keyboard.h"

namespace window {

// False for a key the PC's keyboard does not have.
bool pc_key(SDL_Scancode scancode, pc::Key& key);

}  // namespace window
