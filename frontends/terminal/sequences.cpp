#include "frontends/terminal/sequences.h"

#include <cstdio>

namespace terminal::seq {

std::string move_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string cursor_style(int style) {
  return "\x1b[" + std::to_string(style) + " q";
}

std::string dec_mode(int mode, bool set) {
  return "\x1b[?" + std::to_string(mode) + (set ? "h" : "l");
}

std::string ask_dec_mode(int mode) {
  return "\x1b[?" + std::to_string(mode) + "$p";
}

std::string set_color(int index, const std::array<int, 3>& rgb8) {
  char s[48];
  const int n = std::snprintf(s, sizeof s, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", index,
                              rgb8[0] & 0xFF, rgb8[1] & 0xFF, rgb8[2] & 0xFF);
  return std::string(s, static_cast<size_t>(n));
}

std::string set_color16(int index, const std::array<uint16_t, 3>& rgb16) {
  char s[48];
  const int n = std::snprintf(s, sizeof s, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", index, rgb16[0],
                              rgb16[1], rgb16[2]);
  return std::string(s, static_cast<size_t>(n));
}

std::string ask_color(int index) {
  return "\x1b]4;" + std::to_string(index) + ";?\x1b\\";
}

}  // namespace terminal::seq
