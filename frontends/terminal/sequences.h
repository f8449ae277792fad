// The control sequences the show writes to a terminal, by name. What the
// show changes for as long as it runs, and gives back, is modes.h's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal::seq {

inline constexpr std::string_view RESET_ATTRIBUTES = "\x1b[0m";  // SGR 0
inline constexpr std::string_view HOME = "\x1b[H";
inline constexpr std::string_view CLEAR_SCREEN = "\x1b[H\x1b[2J";
inline constexpr std::string_view ERASE_TO_LINE_END = "\x1b[K";
inline constexpr std::string_view ERASE_BELOW = "\x1b[J";
inline constexpr std::string_view RESET_SCROLL_REGION = "\x1b[r";
inline constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
inline constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
inline constexpr std::string_view BEGIN_SYNCHRONIZED = "\x1b[?2026h";
inline constexpr std::string_view END_SYNCHRONIZED = "\x1b[?2026l";
// Asks the device attributes (DA1): every terminal answers, so an answer to
// it, asked last, tells that the answers before it are all in.
inline constexpr std::string_view ASK_DEVICE_ATTRIBUTES = "\x1b[c";
// Asks the cursor style (DECRQSS of DECSCUSR).
inline constexpr std::string_view ASK_CURSOR_STYLE = "\x1bP$q q\x1b\\";
// Puts the whole palette back as the terminal's settings have it (OSC 104).
inline constexpr std::string_view RESET_PALETTE = "\x1b]104\x1b\\";
// What a bracketed paste ends with.
inline constexpr std::string_view PASTE_END = "\x1b[201~";

// CUP: the cursor to row, column (1-based).
std::string move_to(int row, int column);
// DECSCUSR: the cursor's style (0 the terminal's own, 1-6 block, underline,
// bar, each blinking or steady).
std::string cursor_style(int style);
// DECSET and DECRST of a DEC private mode, and DECRQM, which asks its state.
std::string dec_mode(int mode, bool set);
std::string ask_dec_mode(int mode);
// OSC 4: palette colour `index` set to 8-bit components, set to 16-bit ones
// (as the terminal answered them), or asked.
std::string set_color(int index, const std::array<int, 3>& rgb8);
std::string set_color16(int index, const std::array<uint16_t, 3>& rgb16);
std::string ask_color(int index);

}  // namespace terminal::seq
