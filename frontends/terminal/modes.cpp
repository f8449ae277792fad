/*
 * Turns the MODES table into the strings that ask for, take and give back the terminal's modes;
 * nothing is written to the terminal here. Both take_modes() and give_back_modes() pick rows
 * through taken(), so they must be handed the same answers, or a mode could be given back that was
 * not taken.
 */
#include "frontends/terminal/modes.h"

#include "frontends/terminal/sequences.h"

namespace terminal {

namespace {

bool taken(const TerminalMode& m, ModeState found) {
  switch (m.take) {
    case TerminalMode::Take::Never:
      return false;
    case TerminalMode::Take::IfAnswered:
      return found != ModeState::Unknown;
    case TerminalMode::Take::UnlessSo:
      // Unknown differs too, so bracketed paste is switched on where the terminal gave no answer,
      // and off at the end.
      return found != m.show_state;
    case TerminalMode::Take::Always:
      return true;
  }
  return false;
}

}  // namespace

static_assert(
    [] {
      for (int i = 0; i < MODE_COUNT; ++i) {
        if (static_cast<int>(MODES[static_cast<size_t>(i)].id) != i) return false;
      }
      return true;
    }(),
    "MODES is in the order of ModeId");

std::string mode_questions() {
  std::string q;
  for (const TerminalMode& m : MODES) q += m.dec != 0 ? seq::ask_dec_mode(m.dec) : m.ask;
  return q;
}

const TerminalMode* dec_mode_row(int dec) {
  for (const TerminalMode& m : MODES) {
    if (m.dec != 0 && m.dec == dec) return &m;
  }
  return nullptr;
}

std::string take_modes(const ModeStates& found) {
  std::string s;
  for (const TerminalMode& m : MODES) {
    if (taken(m, found[static_cast<size_t>(m.id)])) s += m.show;
  }
  return s;
}

// A cursor found Reset gets ?25l again; found Set or Unknown, it gets ?25h.
std::string give_back_modes(const ModeStates& found) {
  std::string s;
  for (auto it = MODES.rbegin(); it != MODES.rend(); ++it) {
    const TerminalMode& m = *it;
    const ModeState was = found[static_cast<size_t>(m.id)];
    if (!taken(m, was)) continue;
    // One the show always takes may have been in the show's state already.
    s += m.take == TerminalMode::Take::Always && was == m.show_state ? m.show : m.other;
  }
  return s;
}

}  // namespace terminal
