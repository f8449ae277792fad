/*
 * Composes the questions and reads the answers in two steps. csi_answer() and string_answer() make
 * an Event of one sequence, and Answers::take() folds that into the state kept by mode and colour.
 * Each full set of questions ends with the device attributes, because their answer sets
 * `answered`, which means no more are to come.
 */
#include "frontends/terminal/questions.h"

#include <string>

#include "frontends/terminal/sequences.h"

namespace terminal {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One component of rgb:R/G/B, 1 to 4 hex digits, as 16 bits.
bool parse_component(std::string_view s, uint16_t& out) {
  // An empty component would make max 0 and divide by it; four digits at most keep v * 65535
  // within 32 bits.
  if (s.empty() || s.size() > 4) return false;
  uint32_t v = 0;
  for (char c : s) {
    const int h = hex_value(c);
    if (h < 0) return false;
    v = v * 16 + static_cast<uint32_t>(h);
  }
  // Scaled by the largest value of that many digits, so full stays full: "f" gives 15 * 65535 / 15
  // = FFFFh, and "80" gives 128 * 65535 / 255 = 8080h.
  const uint32_t max = (1u << (4 * s.size())) - 1;
  out = static_cast<uint16_t>(v * 65535u / max);
  return true;
}

int parse_int(std::string_view s) {
  // Six digits fit an int easily. No sign is accepted, which leaves -1 free to mean failure.
  if (s.empty() || s.size() > 6) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

bool Answers::take(const Event& e) {
  switch (e.type) {
    case Event::Type::Key:
      return false;
    case Event::Type::DeviceAttributes:
      answered = true;
      return true;
    case Event::Type::KeyboardFlags:
      // The flags' value does not matter, even 0: answering at all shows that the terminal has the
      // protocol.
      modes[static_cast<size_t>(ModeId::KeyboardProtocol)] = ModeState::Set;
      return true;
    case Event::Type::Mode:
      if (const TerminalMode* m = dec_mode_row(e.number); m != nullptr) {
        // A value outside DECRPM's 0 to 4 counts as Unknown. A mode with no row changes nothing
        // but is still an answer.
        modes[static_cast<size_t>(m->id)] =
            e.value >= 0 && e.value <= 4 ? static_cast<ModeState>(e.value) : ModeState::Unknown;
      }
      return true;
    case Event::Type::CursorStyle:
      cursor_style = e.value;
      return true;
    case Event::Type::PaletteColor:
      // string_answer() lets indexes up to 255 through; those above 15 are consumed without being
      // kept.
      if (e.number < 16) {
        have_color.set(static_cast<size_t>(e.number));
        for (int c = 0; c < 3; ++c) colors[static_cast<size_t>(e.number)][c] = e.rgb[c];
      }
      return true;
  }
  return false;
}

std::string palette_questions() {
  std::string q;
  for (int i = 0; i < 16; ++i) q += seq::ask_color(i);
  return q + std::string(seq::ASK_DEVICE_ATTRIBUTES);
}

std::string questions(bool ask_strings) {
  const std::string q = mode_questions();
  // Without the string questions cursor_style stays -1 and no colour becomes known.
  if (!ask_strings) return q + std::string(seq::ASK_DEVICE_ATTRIBUTES);
  return q + std::string(seq::ASK_CURSOR_STYLE) + palette_questions();
}

bool csi_answer(const CsiParams& p, uint8_t f, Event& e) {
  if (f == 'c') {
    e.type = Event::Type::DeviceAttributes;
  } else if (f == 'u' && p.intermediate == 0) {
    e.type = Event::Type::KeyboardFlags;
    e.value = p.get(0, 0, 0);
  } else if (f == 'y' && p.intermediate == '$') {
    e.type = Event::Type::Mode;
    e.number = p.get(0, 0, 0);
    e.value = p.get(1, 0, 0);
  } else {
    return false;
  }
  return true;
}

bool string_answer(char kind, std::string_view s, Event& e) {
  if (kind == ']') {
    // 4;index;rgb:RRRR/GGGG/BBBB
    if (s.substr(0, 2) != "4;") return false;
    const size_t semi = s.find(';', 2);
    if (semi == std::string_view::npos) return false;
    const int index = parse_int(s.substr(2, semi - 2));
    std::string_view colour = s.substr(semi + 1);
    if (index < 0 || index > 255 || colour.substr(0, 4) != "rgb:") return false;
    colour.remove_prefix(4);
    // From here e is partly filled even if a component then fails, so it counts only when the
    // result is true.
    e.type = Event::Type::PaletteColor;
    e.number = index;
    for (int c = 0; c < 3; ++c) {
      // The last component takes all that is left, so a fourth one makes it too long or puts a
      // slash among its digits, and parse_component() refuses it.
      const size_t slash = c < 2 ? colour.find('/') : colour.size();
      if (slash == std::string_view::npos) return false;
      if (!parse_component(colour.substr(0, slash), e.rgb[c])) return false;
      colour.remove_prefix(c < 2 ? slash + 1 : slash);
    }
    return true;
  }
  if (kind == 'P') {
    // 1$r<style> q: the cursor style we asked for with DECRQSS.
    if (s.substr(0, 3) != "1$r" || s.size() < 5 || s.substr(s.size() - 2) != " q") return false;
    // What lies between the 3 characters in front and the 2 behind: "1$r2 q" has 6, leaving the
    // one digit 2. With no digits parse_int() gets an empty string and returns -1.
    const int style = parse_int(s.substr(3, s.size() - 5));
    if (style < 0) return false;
    e.type = Event::Type::CursorStyle;
    e.value = style;
    return true;
  }
  return false;
}

}  // namespace terminal
