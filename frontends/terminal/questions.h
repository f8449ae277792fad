// The questions the terminal is asked at the start, and what its answers
// say. Pure: the asking is probe.h's.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/modes.h"

namespace terminal {

struct Answers {
  bool answered = false;  // the device attributes came back: all the others are in
  ModeStates modes{};     // by ModeId
  int cursor_style = -1;
  std::bitset<16> have_color;
  std::array<std::array<uint16_t, 3>, 16> colors{};

  bool palette_known() const { return have_color.all(); }
  ModeState mode(ModeId id) const { return modes[static_cast<size_t>(id)]; }
  // Folds one answer in; false for an event that is no answer.
  bool take(const Event& e);
};

// The questions: the modes of modes.h, the cursor style and the 16
// colours; the device attributes last.
std::string questions(bool ask_strings);
// The 16 colours only, and the device attributes.
std::string palette_questions();

// The answer that a control sequence with the marker '?' is (device
// attributes, keyboard flags, a mode's state); false for none.
bool csi_answer(const CsiParams& p, uint8_t final_byte, Event& e);
// The answer that a string of kind `kind` (']' OSC, 'P' DCS) is (a palette
// colour, the cursor style); false for none.
bool string_answer(char kind, std::string_view s, Event& e);

}  // namespace terminal
