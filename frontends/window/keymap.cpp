/*
 * Sorts the host's keys into those the window acts on and those the PC's keyboard has. window_key
 * looks at the scancode together with the modifiers; pc_key looks at the scancode alone, finds its
 * name in the table and has pc::find_key turn that into the PC's key. Because pc_key knows no
 * modifiers, it still gives Enter for Alt+Enter and F5 for Ctrl+F5, so a caller that keeps those
 * from the PC has to ask window_key first. Neither function keeps any state.
 */
#include "frontends/window/keymap.h"

#include "pc/keys.h"

namespace window {

namespace {

// Two scancodes may share a name, as the two Backslash rows do, but a second row for the same
// scancode would never be reached.
struct Position {
  SDL_Scancode scancode;
  // The compiler does not check the spelling: the name is looked up only when its key is asked
  // for.
  const char* name;  // in pc/keys.h
};

// By position, not by what the host's layout prints on the key: the PC's
// scan codes name positions too.
constexpr Position kPositions[] = {
    {SDL_SCANCODE_ESCAPE, "Esc"},
    {SDL_SCANCODE_1, "1"},
    {SDL_SCANCODE_2, "2"},
    {SDL_SCANCODE_3, "3"},
    {SDL_SCANCODE_4, "4"},
    {SDL_SCANCODE_5, "5"},
    {SDL_SCANCODE_6, "6"},
    {SDL_SCANCODE_7, "7"},
    {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"},
    {SDL_SCANCODE_0, "0"},
    {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equals"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_Q, "Q"},
    {SDL_SCANCODE_W, "W"},
    {SDL_SCANCODE_E, "E"},
    {SDL_SCANCODE_R, "R"},
    {SDL_SCANCODE_T, "T"},
    {SDL_SCANCODE_Y, "Y"},
    {SDL_SCANCODE_U, "U"},
    {SDL_SCANCODE_I, "I"},
    {SDL_SCANCODE_O, "O"},
    {SDL_SCANCODE_P, "P"},
    {SDL_SCANCODE_LEFTBRACKET, "LeftBracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "RightBracket"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_LCTRL, "LCtrl"},
    {SDL_SCANCODE_A, "A"},
    {SDL_SCANCODE_S, "S"},
    {SDL_SCANCODE_D, "D"},
    {SDL_SCANCODE_F, "F"},
    {SDL_SCANCODE_G, "G"},
    {SDL_SCANCODE_H, "H"},
    {SDL_SCANCODE_J, "J"},
    {SDL_SCANCODE_K, "K"},
    {SDL_SCANCODE_L, "L"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_LSHIFT, "LShift"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_NONUSHASH, "Backslash"},
    {SDL_SCANCODE_Z, "Z"},
    {SDL_SCANCODE_X, "X"},
    {SDL_SCANCODE_C, "C"},
    {SDL_SCANCODE_V, "V"},
    {SDL_SCANCODE_B, "B"},
    {SDL_SCANCODE_N, "N"},
    {SDL_SCANCODE_M, "M"},
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_RSHIFT, "RShift"},
    {SDL_SCANCODE_KP_MULTIPLY, "KpMultiply"},
    {SDL_SCANCODE_LALT, "LAlt"},
    {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
    {SDL_SCANCODE_F1, "F1"},
    {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
    {SDL_SCANCODE_KP_7, "Kp7"},
    {SDL_SCANCODE_KP_8, "Kp8"},
    {SDL_SCANCODE_KP_9, "Kp9"},
    {SDL_SCANCODE_KP_MINUS, "KpMinus"},
    {SDL_SCANCODE_KP_4, "Kp4"},
    {SDL_SCANCODE_KP_5, "Kp5"},
    {SDL_SCANCODE_KP_6, "Kp6"},
    {SDL_SCANCODE_KP_PLUS, "KpPlus"},
    {SDL_SCANCODE_KP_1, "Kp1"},
    {SDL_SCANCODE_KP_2, "Kp2"},
    {SDL_SCANCODE_KP_3, "Kp3"},
    {SDL_SCANCODE_KP_0, "Kp0"},
    {SDL_SCANCODE_KP_PERIOD, "KpPeriod"},
    // F11 is the window's own (full screen).
    {SDL_SCANCODE_F12, "F12"},
    // The grey keys, sent after E0h.
    {SDL_SCANCODE_KP_ENTER, "KpEnter"},
    {SDL_SCANCODE_RCTRL, "RCtrl"},
    {SDL_SCANCODE_KP_DIVIDE, "KpDivide"},
    {SDL_SCANCODE_RALT, "RAlt"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_PAGEUP, "PgUp"},
    {SDL_SCANCODE_LEFT, "Left"},
    {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_DOWN, "Down"},
    {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_DELETE, "Delete"},
};

}  // namespace

// The modifiers are SDL's KMOD bits. KMOD_ALT and KMOD_CTRL each cover the left and the right key,
// so one of the two is enough, and further modifiers change nothing: Ctrl+Shift+F5 is still a
// screenshot.
WindowKey window_key(SDL_Scancode scancode, uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0, ctrl = (modifiers & KMOD_CTRL) != 0;
  if (scancode == SDL_SCANCODE_F11) return WindowKey::full_screen;
  if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    return WindowKey::full_screen;
  }
  // F5 without Ctrl falls through to none and stays a key for the PC, as Enter without Alt does.
  if (ctrl && scancode == SDL_SCANCODE_F5) return WindowKey::screenshot;
  return WindowKey::none;
}

// `key` is handed on only once a row matches; for a scancode without one, such as F11, it stays as
// the caller left it.
bool pc_key(SDL_Scancode scancode, pc::Key& key) {
  for (const Position& p : kPositions) {
    // The first match ends the search, and a name that find_key turns down comes back as false
    // too.
    if (p.scancode == scancode) return pc::find_key(p.name, key);
  }
  return false;
}

}  // namespace window
