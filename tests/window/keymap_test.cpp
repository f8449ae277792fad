// Host key positions to the PC's keys: the grey keys and keypad Enter after E0h.
#include "frontends/window/keymap.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>

#include "pc/keys.h"

namespace {

struct KeyCase {
  SDL_Scancode scancode;
  bool mapped;
  uint8_t code;
  bool extended;
};

TEST(Keymap, GivesSet1MakeCodesWithE0ForTheGreyKeys) {
  // Pairs such as Up and keypad 8 share a make code (48h) and differ only in the E0h flag. F11 is
  // unmapped because window_key claims it, while F5 is mapped although Ctrl+F5 is the window's.
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, true, 0x01, false},  {SDL_SCANCODE_RETURN, true, 0x1C, false},
      {SDL_SCANCODE_KP_ENTER, true, 0x1C, true}, {SDL_SCANCODE_UP, true, 0x48, true},
      {SDL_SCANCODE_KP_8, true, 0x48, false},    {SDL_SCANCODE_DOWN, true, 0x50, true},
      {SDL_SCANCODE_KP_2, true, 0x50, false},    {SDL_SCANCODE_PAGEUP, true, 0x49, true},
      {SDL_SCANCODE_PAGEDOWN, true, 0x51, true}, {SDL_SCANCODE_HOME, true, 0x47, true},
      {SDL_SCANCODE_END, true, 0x4F, true},      {SDL_SCANCODE_KP_1, true, 0x4F, false},
      {SDL_SCANCODE_LCTRL, true, 0x1D, false},   {SDL_SCANCODE_RCTRL, true, 0x1D, true},
      {SDL_SCANCODE_LALT, true, 0x38, false},    {SDL_SCANCODE_RALT, true, 0x38, true},
      {SDL_SCANCODE_SLASH, true, 0x35, false},   {SDL_SCANCODE_KP_DIVIDE, true, 0x35, true},
      {SDL_SCANCODE_A, true, 0x1E, false},       {SDL_SCANCODE_F12, true, 0x58, false},
      {SDL_SCANCODE_LGUI, false, 0, false},      {SDL_SCANCODE_F13, false, 0, false},
      {SDL_SCANCODE_F11, false, 0, false},       {SDL_SCANCODE_F5, true, 0x3F, false},
      {SDL_SCANCODE_UNKNOWN, false, 0, false},
  };
  for (const KeyCase& c : cases) {
    pc::Key key{};
    ASSERT_EQ(window::pc_key(c.scancode, key), c.mapped) << SDL_GetScancodeName(c.scancode);
    // The zeros in an unmapped row are fillers. What pc_key leaves in the key when it returns
    // false is not checked.
    if (!c.mapped) continue;
    EXPECT_EQ(key.code, c.code) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(key.extended, c.extended) << SDL_GetScancodeName(c.scancode);
  }
}

// Every key of the PC's keyboard but Break (Ctrl with Pause) and F11 (the
// window's own) is at some position.
TEST(Keymap, ReachesEveryNamedKey) {
  // Code and flag together identify a key: Enter is {1Ch, false} and keypad Enter {1Ch, true}, so
  // a set of codes alone would hide a missing one.
  std::set<std::pair<int, bool>> reached;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    pc::Key key{};
    // The loop passes numbers that SDL gives no key as well, and pc_key must answer false for what
    // it does not map. Only mapped positions count, and several may lead to the same key.
    if (window::pc_key(static_cast<SDL_Scancode>(s), key)) reached.insert({key.code, key.extended});
  }
  for (int i = 0; i < pc::named_key_count; ++i) {
    const pc::NamedKey& k = pc::named_keys[i];
    if (std::string(k.name) == "Break" || std::string(k.name) == "F11") continue;
    EXPECT_TRUE(reached.count({k.key.code, k.key.extended})) << k.name;
  }
}

struct WindowKeyCase {
  SDL_Scancode scancode;
  uint16_t modifiers;
  window::WindowKey wanted;
};

TEST(Keymap, KeepsF11AltEnterAndCtrlF5ForTheWindow) {
  using window::WindowKey;
  // F11 is the window's even with Shift down, but Enter needs an Alt and F5 a Ctrl, from either
  // side. SDL gives left and right their own bits (KMOD_LALT 0x0100, KMOD_RALT 0x0200), so a test
  // for one bit alone would miss the other key. The rows that want none keep plain Enter,
  // Ctrl+Enter, plain F5 and Alt+F5 from being taken from the PC.
  const WindowKeyCase cases[] = {
      {SDL_SCANCODE_F11, KMOD_NONE, WindowKey::full_screen},
      {SDL_SCANCODE_F11, KMOD_LSHIFT, WindowKey::full_screen},
      {SDL_SCANCODE_RETURN, KMOD_LALT, WindowKey::full_screen},
      {SDL_SCANCODE_RETURN, KMOD_RALT, WindowKey::full_screen},
      {SDL_SCANCODE_KP_ENTER, KMOD_LALT, WindowKey::full_screen},
      {SDL_SCANCODE_RETURN, KMOD_NONE, WindowKey::none},
      {SDL_SCANCODE_RETURN, KMOD_LCTRL, WindowKey::none},
      {SDL_SCANCODE_LALT, KMOD_LALT, WindowKey::none},
      {SDL_SCANCODE_F5, KMOD_LCTRL, WindowKey::screenshot},
      {SDL_SCANCODE_F5, KMOD_RCTRL, WindowKey::screenshot},
      {SDL_SCANCODE_F5, KMOD_NONE, WindowKey::none},
      {SDL_SCANCODE_F5, KMOD_LALT, WindowKey::none},
      {SDL_SCANCODE_F12, KMOD_LCTRL, WindowKey::none},
  };
  for (const WindowKeyCase& c : cases) {
    EXPECT_EQ(window::window_key(c.scancode, c.modifiers), c.wanted)
        << SDL_GetScancodeName(c.scancode) << " with modifiers " << c.modifiers;
  }
}

}  // namespace
