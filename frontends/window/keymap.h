// The PC key at a position of the host's keyboard.
#pragma once

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>

#include "pc/keyboard.h"

namespace window {

// The keys the window keeps for itself, as in emulators of DOS PCs: F11 and
// Alt+Enter switch full screen, Ctrl+F5 saves the screen as a picture. The
// PC never gets these (the modifier before them it has had already).
enum class WindowKey { none, full_screen, screenshot };
WindowKey window_key(SDL_Scancode scancode, uint16_t modifiers);

// False for a key the PC's keyboard does not have.
bool pc_key(SDL_Scancode scancode, pc::Key& key);

}  // namespace window
