// What the show changes of a terminal for as long as it runs: one row a
// mode, with how it is asked, how it is taken and how it is given back.
// The questions, the take and the give-back are all made from this table.
#pragma once

#include <array>
#include <string>

namespace terminal {

// A mode's state as the terminal answered it: a DEC private mode's DECRPM
// value (0 not recognised or not asked, 1 set, 2 reset, 3 permanently set,
// 4 permanently reset), or for the keyboard protocol 1 when it answered.
enum class ModeState { Unknown = 0, Set = 1, Reset = 2, AlwaysSet = 3, AlwaysReset = 4 };

enum class ModeId { KeyboardProtocol, SynchronizedOutput, Cursor, Paste, Count };
constexpr int MODE_COUNT = static_cast<int>(ModeId::Count);

struct TerminalMode {
  ModeId id;
  const char* name;
  int dec;          // the DEC private mode, asked by DECRQM; 0 for none
  const char* ask;  // how it is asked where it is no DEC mode
  // When the show takes it: never (asked only, for what it tells), where the
  // terminal answered, unless it is in the show's state already, always.
  enum class Take { Never, IfAnswered, UnlessSo, Always } take;
  const char* show;      // the show's state
  const char* other;     // the state given back where the terminal had it otherwise
  ModeState show_state;  // the answer that means the show's state
};

// In the order taken; given back in the reverse order.
//   keyboard protocol  CSI ? u asks its flags; CSI > 11 u pushes presses,
//                      repeats and releases of every key; CSI < u pops them
//   synchronized       mode 2026: asked only; the renderer brackets frames
//   cursor             mode 25: hidden while the show runs, whatever the
//                      terminal had, as the renderer shows and hides it
//   bracketed paste    mode 2004: a paste comes as one, not as typed keys
inline constexpr std::array<TerminalMode, MODE_COUNT> MODES = {{
    {ModeId::KeyboardProtocol, "keyboard protocol", 0, "\x1b[?u", TerminalMode::Take::IfAnswered,
     "\x1b[>11u", "\x1b[<u", ModeState::Set},
    {ModeId::SynchronizedOutput, "synchronized output", 2026, nullptr, TerminalMode::Take::Never,
     nullptr, nullptr, ModeState::Set},
    {ModeId::Cursor, "cursor", 25, nullptr, TerminalMode::Take::Always, "\x1b[?25l", "\x1b[?25h",
     ModeState::Reset},
    {ModeId::Paste, "bracketed paste", 2004, nullptr, TerminalMode::Take::UnlessSo, "\x1b[?2004h",
     "\x1b[?2004l", ModeState::Set},
}};

// The states the terminal answered, by ModeId.
using ModeStates = std::array<ModeState, MODE_COUNT>;

// The questions that ask every mode's state.
std::string mode_questions();
// The row of DEC private mode `dec`; nullptr for one not in the table.
const TerminalMode* dec_mode_row(int dec);
// What takes the terminal's modes for the show, and what gives them back.
std::string take_modes(const ModeStates& found);
std::string give_back_modes(const ModeStates& found);

}  // namespace terminal
