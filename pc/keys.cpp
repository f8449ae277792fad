/*
 * Searches named_keys from the top in both directions: from a name in any case to its Key, and
 * from a Key back to its name.
 */
#include "pc/keys.h"

#include <cctype>

namespace pc {

namespace {
bool same_name(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  // Both must end together, so that "F1" does not match "F10".
  return i == a.size() && b[i] == '\0';
}
}  // namespace

bool find_key(std::string_view name, Key& key) {
  for (int i = 0; i < named_key_count; ++i) {
    if (same_name(name, named_keys[i].name)) {
      key = named_keys[i].key;
      return true;
    }
  }
  return false;
}

const char* key_name(Key key) {
  for (int i = 0; i < named_key_count; ++i) {
    if (named_keys[i].key == key) return named_keys[i].name;
  }
  return nullptr;
}

}  // namespace pc
