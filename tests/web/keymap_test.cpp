// The browser's key positions (KeyboardEvent.code) to the PC's keys: the
// grey keys and keypad Enter after E0h.
#include "frontends/web/keymap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/keys.h"

namespace {

struct KeyCase {
  const char* code;
  bool mapped;
  uint8_t make;
  bool extended;
};

TEST(WebKeymap, GivesSet1MakeCodesWithE0ForTheGreyKeys) {
  const KeyCase cases[] = {
      {"Escape", true, 0x01, false},
      {"Enter", true, 0x1C, false},
      {"NumpadEnter", true, 0x1C, true},
      {"ArrowUp", true, 0x48, true},
      {"Numpad8", true, 0x48, false},
      {"ArrowDown", true, 0x50, true},
      {"Numpad2", true, 0x50, false},
      {"PageUp", true, 0x49, true},
      {"PageDown", true, 0x51, true},
      {"Home", true, 0x47, true},
      {"End", true, 0x4F, true},
      {"Numpad1", true, 0x4F, false},
      {"ControlLeft", true, 0x1D, false},
      {"ControlRight", true, 0x1D, true},
      {"AltLeft", true, 0x38, false},
      {"AltRight", true, 0x38, true},
      {"Slash", true, 0x35, false},
      {"NumpadDivide", true, 0x35, true},
      {"Space", true, 0x39, false},
      {"KeyA", true, 0x1E, false},
      {"Digit0", true, 0x0B, false},
      {"F12", true, 0x58, false},
      // Not on the PC's keyboard, or not a position's name.
      {"MetaLeft", false, 0, false},
      {"F13", false, 0, false},
      {"IntlBackslash", false, 0, false},
      {"", false, 0, false},
      {"arrowdown", false, 0, false},
      {"Down", false, 0, false},
  };
  for (const KeyCase& c : cases) {
    pc::Key key{};
    ASSERT_EQ(web::pc_key(c.code, key), c.mapped) << '"' << c.code << '"';
    if (!c.mapped) continue;
    EXPECT_EQ(key.code, c.make) << c.code;
    EXPECT_EQ(key.extended, c.extended) << c.code;
  }
}

// Every key of the PC's keyboard but Break (Ctrl with Pause) is at some
// position, and every position names a key that is there.
TEST(WebKeymap, ReachesEveryNamedKey) {
  std::set<std::pair<int, bool>> reached;
  for (int i = 0; i < web::position_count; ++i) {
    pc::Key key{};
    ASSERT_TRUE(pc::find_key(web::positions[i].name, key)) << web::positions[i].name;
    reached.insert({key.code, key.extended});
  }
  for (int i = 0; i < pc::named_key_count; ++i) {
    const pc::NamedKey& k = pc::named_keys[i];
    if (std::string(k.name) == "Break") continue;
    EXPECT_TRUE(reached.count({k.key.code, k.key.extended})) << k.name;
  }
}

}  // namespace
