// Names of the keys of an enhanced keyboard and their scan codes (set 1).
#pragma once

#include <string_view>

#include "pc/keyboard.h"

namespace pc {

struct NamedKey {
  const char* name;
  Key key;
};

// Every key a script, a terminal or a window can press.
extern const NamedKey named_keys[];
extern const int named_key_count;

// Case-insensitive lookup; false when there is no such key.
bool find_key(std::string_view name, Key& key);
const char* key_name(Key key);  // nullptr when unnamed

}  // namespace pc
