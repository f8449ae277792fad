// Names of the keys of an enhanced keyboard and their scan codes (set 1).
#pragma once

#include <string_view>

#include "pc/keyboard.h"

namespace pc {

// One row of the key table. Names must differ by more than case, since find_key() ignores case and
// stops at the first match; a second row for the same Key would likewise never be found by
// key_name().
struct NamedKey {
  const char* name;
  // The code and the prefix flag identify a key only together: {0x1C, false} is Enter and {0x1C,
  // true} is KpEnter. The code must stay below 80h, because the keyboard sets bit 7 to send a
  // release: Esc goes down as 01h and comes up as 81h.
  Key key;
};

// Every key a script, a terminal or a window can press.
inline constexpr NamedKey named_keys[] = {
    {"Esc", {0x01, false}},        {"1", {0x02, false}},           {"2", {0x03, false}},
    {"3", {0x04, false}},          {"4", {0x05, false}},           {"5", {0x06, false}},
    {"6", {0x07, false}},          {"7", {0x08, false}},           {"8", {0x09, false}},
    {"9", {0x0A, false}},          {"0", {0x0B, false}},           {"Minus", {0x0C, false}},
    {"Equals", {0x0D, false}},     {"Backspace", {0x0E, false}},   {"Tab", {0x0F, false}},
    {"Q", {0x10, false}},          {"W", {0x11, false}},           {"E", {0x12, false}},
    {"R", {0x13, false}},          {"T", {0x14, false}},           {"Y", {0x15, false}},
    {"U", {0x16, false}},          {"I", {0x17, false}},           {"O", {0x18, false}},
    {"P", {0x19, false}},          {"LeftBracket", {0x1A, false}}, {"RightBracket", {0x1B, false}},
    {"Enter", {0x1C, false}},      {"LCtrl", {0x1D, false}},       {"A", {0x1E, false}},
    {"S", {0x1F, false}},          {"D", {0x20, false}},           {"F", {0x21, false}},
    {"G", {0x22, false}},          {"H", {0x23, false}},           {"J", {0x24, false}},
    {"K", {0x25, false}},          {"L", {0x26, false}},           {"Semicolon", {0x27, false}},
    {"Quote", {0x28, false}},      {"Backquote", {0x29, false}},   {"LShift", {0x2A, false}},
    {"Backslash", {0x2B, false}},  {"Z", {0x2C, false}},           {"X", {0x2D, false}},
    {"C", {0x2E, false}},          {"V", {0x2F, false}},           {"B", {0x30, false}},
    {"N", {0x31, false}},          {"M", {0x32, false}},           {"Comma", {0x33, false}},
    {"Period", {0x34, false}},     {"Slash", {0x35, false}},       {"RShift", {0x36, false}},
    {"KpMultiply", {0x37, false}}, {"LAlt", {0x38, false}},        {"Space", {0x39, false}},
    {"CapsLock", {0x3A, false}},   {"F1", {0x3B, false}},          {"F2", {0x3C, false}},
    {"F3", {0x3D, false}},         {"F4", {0x3E, false}},          {"F5", {0x3F, false}},
    {"F6", {0x40, false}},         {"F7", {0x41, false}},          {"F8", {0x42, false}},
    {"F9", {0x43, false}},         {"F10", {0x44, false}},         {"NumLock", {0x45, false}},
    {"ScrollLock", {0x46, false}}, {"Kp7", {0x47, false}},         {"Kp8", {0x48, false}},
    {"Kp9", {0x49, false}},        {"KpMinus", {0x4A, false}},     {"Kp4", {0x4B, false}},
    {"Kp5", {0x4C, false}},        {"Kp6", {0x4D, false}},         {"KpPlus", {0x4E, false}},
    {"Kp1", {0x4F, false}},        {"Kp2", {0x50, false}},         {"Kp3", {0x51, false}},
    {"Kp0", {0x52, false}},        {"KpPeriod", {0x53, false}},    {"F11", {0x57, false}},
    {"F12", {0x58, false}},        {"KpEnter", {0x1C, true}},      {"RCtrl", {0x1D, true}},
    {"KpDivide", {0x35, true}},    {"RAlt", {0x38, true}},         {"Home", {0x47, true}},
    {"Up", {0x48, true}},          {"PgUp", {0x49, true}},         {"Left", {0x4B, true}},
    {"Right", {0x4D, true}},       {"End", {0x4F, true}},          {"Down", {0x50, true}},
    {"PgDn", {0x51, true}},        {"Insert", {0x52, true}},       {"Delete", {0x53, true}},
    {"Break", {0x46, true}},
};
// Worked out from the array itself, so a row added to the table is covered by the searches in
// keys.cpp with nothing else to change.
inline constexpr int named_key_count = sizeof named_keys / sizeof named_keys[0];

// The key called `name`, spelt as above, for tables in the code: a name
// that is no key's does not compile.
consteval Key key_of(std::string_view name) {
  for (const NamedKey& k : named_keys) {
    // An exact comparison, unlike find_key(): "kpenter" is refused here, while find_key() takes it
    // for KpEnter.
    if (name == k.name) return k.key;
  }
  // Nothing is thrown at run time. A consteval call has to be a constant expression, and reaching
  // a throw keeps it from being one, so the compiler rejects the call.
  throw "no key has that name";
}

// Case-insensitive lookup; false when there is no such key.
bool find_key(std::string_view name, Key& key);
// The text belongs to the table and lasts as long as the program, so the caller must not free it.
// {0x46, true} gives "Break" and {0x46, false} "ScrollLock"; {0x54, false} has no row and gives
// nullptr, which must be checked for before the result is used as a string.
const char* key_name(Key key);  // nullptr when unnamed

}  // namespace pc
