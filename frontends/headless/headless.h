// The headless front-end: runs code on virtual time from a key script, hands
// each frame on and keeps those asked for.
//
// A key script is a list of commands, one or more to a line, '#' to the end of
// a line is a comment:
//   at N          the time is frame N
//   wait N        N frames later
//   press KEY     the key goes down (and repeats while held)
//   release KEY   the key comes up
//   hold KEY N    press, then release N frames later; the time moves on N
//   tap KEY       hold KEY 1
//   byte XX       the keyboard sends the byte XX (hex: E0, E0h or 0xE0)
// A key action at frame N happens halfway through that frame's scan-out.
// Time only goes forward, and no action comes after frame MAX_SCRIPT_FRAME.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "pc/machine.h"

namespace headless {

struct ScriptAction {
  int64_t frame;
  enum Kind { Press, Release, Byte } kind;
  pc::Key key;  // for Byte, key.code is the byte
};

// The last frame a script can name: about 39.6 hours of virtual time, far
// inside what the clock can count.
constexpr int64_t MAX_SCRIPT_FRAME = 10'000'000;
// The longest script text (all its parts together).
constexpr size_t MAX_SCRIPT_BYTES = 1 << 20;

// Parses a script; on a fault returns false and says where in `error`.
bool parse_script(const std::string& text, std::vector<ScriptAction>& actions, std::string& error);

// A frame number, a count or another whole number as a person writes it:
// digits only (leading zeros taken), at most `most`; nullopt for anything else.
std::optional<int64_t> whole_number(std::string_view text, int64_t most);

// When in frame `frame` a scripted action takes place.
int64_t script_time_ns(int64_t frame);

struct HeadlessOptions {
  std::vector<pc::Cell> screen;  // empty: the DOS prompt
  uint8_t cursor_column = 0;
  uint8_t cursor_row = 3;
  int64_t idle_limit_ns = 30'000'000'000;
  // Which frames the result keeps: every one (a short run under test), none,
  // or frame `keep_frame` alone. A long run keeps few, or memory grows with
  // its virtual time.
  enum class Keep { Every, None, One } keep = Keep::Every;
  int64_t keep_frame = 0;
  // Called with each frame as it is presented, the last one included.
  std::function<void(const pc::Frame&)> on_frame;
  // Called when the PC boots, with what a front-end is handed of it.
  std::function<void(pc::MachineView&)> on_boot;
};

struct HeadlessResult {
  pc::Machine::Result result;
  std::vector<pc::Frame> frames;  // the frames kept, in order
  pc::Frame final;                // the machine's state when the run ended
  // The BIOS data area (0040:0000) then: the keyboard's flags and buffer,
  // the cursor's shape, as the BIOS keeps them.
  std::array<uint8_t, 0x100> bios_data{};
};

// Boots the PC on virtual time, schedules the actions and runs `code`.
HeadlessResult run_headless(const std::vector<ScriptAction>& actions,
                            const std::function<void()>& code, const HeadlessOptions& options = {});

// The screen as 25 lines of UTF-8, and the attributes as 25 lines of hex.
std::string screen_text(const pc::Frame& frame);
std::string screen_attributes(const pc::Frame& frame);
// One row (1-based) of screen_text, without its line feed.
std::string row_text(const pc::Frame& frame, int row);
// A cell's character and attribute, by its column and row from 1.
inline uint8_t cell_char(const pc::Frame& f, int column, int row) {
  return f.cell(column - 1, row - 1).character;
}
inline uint8_t cell_attr(const pc::Frame& f, int column, int row) {
  return f.cell(column - 1, row - 1).attribute;
}

}  // namespace headless
