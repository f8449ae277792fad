#include "frontends/terminal/input_decoder.h"

#include <cstdint>
#include <limits>

#include "pc/keys.h"

namespace vt {

namespace {

constexpr size_t MAX_CSI = 32;
constexpr size_t MAX_STRING = 512;
constexpr int64_t PASTE_TIMEOUT_NS = 1'000'000'000;
constexpr char PASTE_END[] = "\x1b[201~";

pc::Key named(const char* name) {
  pc::Key k{0, false};
  pc::find_key(name, k);
  return k;
}

// The keys of a US keyboard's punctuation, by the characters they type
// unshifted and shifted.
struct CharKey {
  char plain, shifted;
  const char* name;
};
constexpr CharKey CHAR_KEYS[] = {
    {'1', '!', "1"},           {'2', '@', "2"},
    {'3', '#', "3"},           {'4', '$', "4"},
    {'5', '%', "5"},           {'6', '^', "6"},
    {'7', '&', "7"},           {'8', '*', "8"},
    {'9', '(', "9"},           {'0', ')', "0"},
    {'-', '_', "Minus"},       {'=', '+', "Equals"},
    {'[', '{', "LeftBracket"}, {']', '}', "RightBracket"},
    {'\\', '|', "Backslash"},  {';', ':', "Semicolon"},
    {'\'', '"', "Quote"},      {'`', '~', "Backquote"},
    {',', '<', "Comma"},       {'.', '>', "Period"},
    {'/', '?', "Slash"},       {' ', ' ', "Space"},
};

// The key of a US keyboard that types c (shifted or not); nullptr for none.
const char* char_key_name(uint8_t c) {
  static const char* const letters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                          "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                          "S", "T", "U", "V", "W", "X", "Y", "Z"};
  if (c >= 'a' && c <= 'z') return letters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
  for (const CharKey& k : CHAR_KEYS) {
    if (c == static_cast<uint8_t>(k.plain) || c == static_cast<uint8_t>(k.shifted)) return k.name;
  }
  return nullptr;
}

// A byte as a key press the way a terminal without the protocol sends it.
const char* byte_key_name(uint8_t b) {
  switch (b) {
    case 0x0D:
    case 0x0A:
      return "Enter";
    case 0x09:
      return "Tab";
    case 0x7F:
    case 0x08:
      return "Backspace";
    case 0x00:
      return "Space";
    case 0x1B:
      return "Esc";
    case 0x1C:
      return "Backslash";
    case 0x1D:
      return "RightBracket";
    case 0x1E:
      return "6";
    case 0x1F:
      return "Minus";
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) return char_key_name(static_cast<uint8_t>('a' + b - 1));
  if (b >= 0x20 && b < 0x7F) return char_key_name(b);
  return nullptr;
}

const char* tilde_key_name(int n) {
  switch (n) {
    case 1:
    case 7:
      return "Home";
    case 2:
      return "Insert";
    case 3:
      return "Delete";
    case 4:
    case 8:
      return "End";
    case 5:
      return "PgUp";
    case 6:
      return "PgDn";
    case 11:
      return "F1";
    case 12:
      return "F2";
    case 13:
      return "F3";
    case 14:
      return "F4";
    case 15:
      return "F5";
    case 17:
      return "F6";
    case 18:
      return "F7";
    case 19:
      return "F8";
    case 20:
      return "F9";
    case 21:
      return "F10";
    case 23:
      return "F11";
    case 24:
      return "F12";
    default:
      return nullptr;
  }
}

const char* letter_final_key_name(uint8_t f) {
  switch (f) {
    case 'A':
      return "Up";
    case 'B':
      return "Down";
    case 'C':
      return "Right";
    case 'D':
      return "Left";
    case 'H':
      return "Home";
    case 'F':
      return "End";
    case 'E':
      return "Kp5";
    case 'P':
      return "F1";
    case 'Q':
      return "F2";
    case 'R':
      return "F3";
    case 'S':
      return "F4";
    case 'Z':
      return "Tab";
    default:
      return nullptr;
  }
}

// SS3 finals: the application cursor and keypad forms.
const char* ss3_key_name(uint8_t f) {
  static const char* const keypad[10] = {"Kp0", "Kp1", "Kp2", "Kp3", "Kp4",
                                         "Kp5", "Kp6", "Kp7", "Kp8", "Kp9"};
  if (f >= 'p' && f <= 'y') return keypad[f - 'p'];
  switch (f) {
    case 'M':
      return "KpEnter";
    case 'j':
      return "KpMultiply";
    case 'k':
      return "KpPlus";
    case 'm':
      return "KpMinus";
    case 'n':
      return "KpPeriod";
    case 'o':
      return "KpDivide";
    default:
      return letter_final_key_name(f);
  }
}

// Parameters of a control sequence: up to 8, each with up to 4 parts split
// by ':'; -1 where one was left out.
struct Params {
  char marker = 0;        // '<', '=', '>' or '?' before the parameters
  char intermediate = 0;  // the last of 20h-2Fh before the final byte
  int count = 0;
  int v[8][4];
  bool bad = false;

  int get(int i, int part = 0, int fallback = -1) const {
    if (i >= count || v[i][part] < 0) return fallback;
    return v[i][part];
  }
};

Params parse_params(const std::string& s) {
  Params p;
  for (auto& row : p.v) {
    for (int& x : row) x = -1;
  }
  size_t i = 0;
  if (!s.empty() && s[0] >= '<' && s[0] <= '?') p.marker = s[i++];
  int param = 0, part = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= 0x20 && c <= 0x2F) {
      p.intermediate = c;
      continue;
    }
    if (p.intermediate != 0) {
      p.bad = true;  // parameters after an intermediate byte
      break;
    }
    any = true;
    if (c >= '0' && c <= '9') {
      if (param < 8 && part < 4) {
        int& x = p.v[param][part];
        x = x < 0 ? 0 : x;
        if (x < 10'000'000) x = x * 10 + (c - '0');
      }
    } else if (c == ':') {
      ++part;
    } else if (c == ';') {
      ++param;
      part = 0;
    } else {
      p.bad = true;  // another marker in the middle
    }
  }
  p.count = any ? (param < 8 ? param + 1 : 8) : 0;
  return p;
}

KeyAction action_for(int event) {
  switch (event) {
    case 2:
      return KeyAction::Repeat;
    case 3:
      return KeyAction::Release;
    default:
      return KeyAction::Press;
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One component of rgb:R/G/B, 1 to 4 hex digits, as 16 bits.
bool parse_component(std::string_view s, uint16_t& out) {
  if (s.empty() || s.size() > 4) return false;
  uint32_t v = 0;
  for (char c : s) {
    const int h = hex_value(c);
    if (h < 0) return false;
    v = v * 16 + static_cast<uint32_t>(h);
  }
  const uint32_t max = (1u << (4 * s.size())) - 1;
  out = static_cast<uint16_t>(v * 65535u / max);
  return true;
}

int parse_int(std::string_view s) {
  if (s.empty() || s.size() > 6) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

namespace {
// The keyboard protocol's codes of keys that are no characters, by the
// names of pc/keys.cpp or, where it has none, the make code sent after E0h.
struct CodeKey {
  uint32_t code;
  const char* name;
  uint8_t extended_code;  // when name is nullptr
};
constexpr CodeKey CODE_KEYS[] = {
    {57358, "CapsLock", 0},
    {57359, "ScrollLock", 0},
    {57360, "NumLock", 0},
    {57409, "KpPeriod", 0},
    {57410, "KpDivide", 0},
    {57411, "KpMultiply", 0},
    {57412, "KpMinus", 0},
    {57413, "KpPlus", 0},
    {57414, "KpEnter", 0},
    // the keypad's own arrows and so on
    {57417, "Kp4", 0},
    {57418, "Kp6", 0},
    {57419, "Kp8", 0},
    {57420, "Kp2", 0},
    {57421, "Kp9", 0},
    {57422, "Kp3", 0},
    {57423, "Kp7", 0},
    {57424, "Kp1", 0},
    {57425, "Kp0", 0},
    {57426, "KpPeriod", 0},
    {57427, "Kp5", 0},
    {57441, "LShift", 0},
    {57442, "LCtrl", 0},
    {57443, "LAlt", 0},
    {57447, "RShift", 0},
    {57448, "RCtrl", 0},
    {57449, "RAlt", 0},
    {57453, "RAlt", 0},
    // The Windows keys and the menu key, which keys.h has no names for.
    {57444, nullptr, 0x5B},
    {57450, nullptr, 0x5C},
    {57363, nullptr, 0x5D},
};
}  // namespace

bool key_for_code(uint32_t code, pc::Key& key) {
  static const char* const f[12] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                    "F7", "F8", "F9", "F10", "F11", "F12"};
  static const char* const kp[10] = {"Kp0", "Kp1", "Kp2", "Kp3", "Kp4",
                                     "Kp5", "Kp6", "Kp7", "Kp8", "Kp9"};
  const char* name = nullptr;
  if (code < 0x80) {
    name = code == 27 ? "Esc" : byte_key_name(static_cast<uint8_t>(code));
  } else if (code >= 57364 && code < 57376) {
    name = f[code - 57364];
  } else if (code >= 57399 && code <= 57408) {
    name = kp[code - 57399];
  } else {
    for (const CodeKey& k : CODE_KEYS) {
      if (k.code != code) continue;
      if (k.name == nullptr) {
        key = {k.extended_code, true};
        return true;
      }
      name = k.name;
      break;
    }
  }
  if (name == nullptr) return false;
  key = named(name);
  return true;
}

void InputDecoder::key(pc::Key k, KeyAction action, bool exact, std::vector<Event>& out) {
  Event e;
  e.type = Event::Type::Key;
  e.key = k;
  e.action = action;
  e.exact = exact;
  out.push_back(e);
}

void InputDecoder::text_key(uint8_t c, std::vector<Event>& out) {
  const char* name = byte_key_name(c);
  if (name == nullptr) return;
  text_events_.push_back(out.size());
  key(named(name), KeyAction::Press, false, out);
}

void InputDecoder::feed(std::string_view bytes, int64_t now, std::vector<Event>& out) {
  text_events_.clear();
  for (char c : bytes) byte(static_cast<uint8_t>(c), out);
  if (!bytes.empty()) last_byte_ns_ = now;
  // A paste without brackets: many different text keys in one read, more
  // than anyone types between two reads. Drop them all.
  if (static_cast<int>(text_events_.size()) > PASTE_KEYS) {
    bool same = true;
    for (size_t i : text_events_) same = same && out[i].key == out[text_events_[0]].key;
    if (!same) {
      for (auto it = text_events_.rbegin(); it != text_events_.rend(); ++it) {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(*it));
      }
    }
  }
  text_events_.clear();
}

void InputDecoder::byte(uint8_t b, std::vector<Event>& out) {
  switch (state_) {
    case State::Ground:
      ground(b, out);
      return;
    case State::Escape:
      escape(b, out);
      return;
    case State::Csi:
      csi_byte(b, out);
      return;
    case State::Ss3:
      ss3_byte(b, out);
      return;
    case State::String:
      if (b == 0x07) {
        dispatch_string(out);
        state_ = State::Ground;
      } else if (b == 0x1B) {
        state_ = State::StringEscape;
      } else if (b == 0x18 || b == 0x1A) {
        state_ = State::Ground;
      } else if (buf_.size() < MAX_STRING) {
        buf_.push_back(static_cast<char>(b));
      } else {
        overflow_ = true;
      }
      return;
    case State::StringEscape:
      if (b == '\\') {
        dispatch_string(out);
        state_ = State::Ground;
      } else {
        state_ = State::Escape;  // the string was cut off by a new sequence
        escape(b, out);
      }
      return;
    case State::MouseX10:
      if (--pending_ <= 0) state_ = State::Ground;
      return;
    case State::LinuxF:
      state_ = State::Ground;
      if (b >= 'A' && b <= 'E') {
        static const char* const f[5] = {"F1", "F2", "F3", "F4", "F5"};
        key(named(f[b - 'A']), KeyAction::Press, false, out);
      }
      return;
    case State::Utf8:
      if (b >= 0x80 && b <= 0xBF) {
        if (--pending_ <= 0) state_ = State::Ground;  // a character the PC has no key for
      } else {
        state_ = State::Ground;
        ground(b, out);
      }
      return;
    case State::Paste:
      if (b == static_cast<uint8_t>(PASTE_END[paste_match_])) {
        if (++paste_match_ == sizeof PASTE_END - 1) state_ = State::Ground;
      } else {
        paste_match_ = b == 0x1B ? 1 : 0;
      }
      return;
  }
}

void InputDecoder::ground(uint8_t b, std::vector<Event>& out) {
  if (b == 0x1B) {
    state_ = State::Escape;
    return;
  }
  if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::Utf8;
    pending_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    return;
  }
  if (b < 0x80) text_key(b, out);
}

void InputDecoder::escape(uint8_t b, std::vector<Event>& out) {
  buf_.clear();
  overflow_ = false;
  switch (b) {
    case '[':
      state_ = State::Csi;
      return;
    case 'O':
      state_ = State::Ss3;
      return;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      state_ = State::String;
      string_kind_ = static_cast<char>(b);
      return;
    case 0x1B:
      key(named("Esc"), KeyAction::Press, false, out);  // and a new ESC starts
      return;
    case 0x18:
    case 0x1A:
      state_ = State::Ground;
      return;
    default:
      break;
  }
  state_ = State::Ground;
  if (b >= 0x80) {
    key(named("Esc"), KeyAction::Press, false, out);
    ground(b, out);
    return;
  }
  // ESC and a character: Alt held with that key.
  const char* name = byte_key_name(b);
  if (name != nullptr) key(named(name), KeyAction::Press, false, out);
}

void InputDecoder::csi_byte(uint8_t b, std::vector<Event>& out) {
  if (b >= 0x20 && b <= 0x3F) {
    if (buf_.size() < MAX_CSI) {
      buf_.push_back(static_cast<char>(b));
    } else {
      overflow_ = true;
    }
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::Ground;
    if (!overflow_) dispatch_csi(b, out);
  } else if (b == 0x1B) {
    state_ = State::Escape;
  } else if (b == 0x18 || b == 0x1A) {
    state_ = State::Ground;
  } else if (b >= 0x80) {
    state_ = State::Ground;
    ground(b, out);
  }
  // Other control bytes inside a sequence are dropped.
}

void InputDecoder::ss3_byte(uint8_t b, std::vector<Event>& out) {
  if ((b >= '0' && b <= '9') || b == ';') {
    if (buf_.size() < MAX_CSI) buf_.push_back(static_cast<char>(b));
    return;
  }
  state_ = State::Ground;
  if (b == 0x1B) {
    state_ = State::Escape;
    return;
  }
  if (b >= 0x80) {
    ground(b, out);
    return;
  }
  const char* name = ss3_key_name(b);
  if (name != nullptr) key(named(name), KeyAction::Press, exact_, out);
}

void InputDecoder::dispatch_csi(uint8_t f, std::vector<Event>& out) {
  const Params p = parse_params(buf_);
  if (p.bad) return;
  if (p.marker == '?') {
    Event e;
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
      return;
    }
    out.push_back(e);
    return;
  }
  if (p.marker != 0 || p.intermediate != 0) return;  // mouse reports and the like
  if (f == 'M' && p.count == 0) {
    state_ = State::MouseX10;
    pending_ = 3;
    return;
  }
  if (f == '[' && p.count == 0) {
    state_ = State::LinuxF;
    return;
  }
  const int event = p.get(1, 1, 1);
  const bool exact = exact_ || p.get(1, 1) >= 0;
  pc::Key k{0, false};
  if (f == 'u') {
    if (!key_for_code(static_cast<uint32_t>(p.get(0, 0, 0)), k)) return;
  } else if (f == '~') {
    const int n = p.get(0, 0, 0);
    if (n == 200) {
      state_ = State::Paste;
      paste_match_ = 0;
      return;
    }
    if (n == 27) {  // CSI 27 ; modifiers ; code ~
      if (!key_for_code(static_cast<uint32_t>(p.get(2, 0, 0)), k)) return;
    } else if (n == 57427) {
      k = named("Kp5");
    } else {
      const char* name = tilde_key_name(n);
      if (name == nullptr) return;
      k = named(name);
    }
  } else {
    // A final letter with parameters other than 1;mods is a cursor report
    // or something else we never asked for.
    const int first = p.get(0, 0, 1);
    if (first != 1 || p.count > 2) return;
    const char* name = letter_final_key_name(f);
    if (name == nullptr) return;
    k = named(name);
  }
  key(k, action_for(event), exact, out);
}

void InputDecoder::dispatch_string(std::vector<Event>& out) {
  if (overflow_) return;
  const std::string_view s = buf_;
  if (string_kind_ == ']') {
    // 4;index;rgb:RRRR/GGGG/BBBB
    if (s.substr(0, 2) != "4;") return;
    const size_t semi = s.find(';', 2);
    if (semi == std::string_view::npos) return;
    const int index = parse_int(s.substr(2, semi - 2));
    std::string_view colour = s.substr(semi + 1);
    if (index < 0 || index > 255 || colour.substr(0, 4) != "rgb:") return;
    colour.remove_prefix(4);
    Event e;
    e.type = Event::Type::PaletteColor;
    e.number = index;
    for (int c = 0; c < 3; ++c) {
      const size_t slash = c < 2 ? colour.find('/') : colour.size();
      if (slash == std::string_view::npos) return;
      if (!parse_component(colour.substr(0, slash), e.rgb[c])) return;
      colour.remove_prefix(c < 2 ? slash + 1 : slash);
    }
    out.push_back(e);
  } else if (string_kind_ == 'P') {
    // 1$r<style> q: the cursor style we asked for with DECRQSS.
    if (s.substr(0, 3) != "1$r" || s.size() < 5 || s.substr(s.size() - 2) != " q") return;
    const int style = parse_int(s.substr(3, s.size() - 5));
    if (style < 0) return;
    Event e;
    e.type = Event::Type::CursorStyle;
    e.value = style;
    out.push_back(e);
  }
}

void InputDecoder::expire(int64_t now, std::vector<Event>& out) {
  if (now < deadline()) return;
  const State s = state_;
  const bool bare = buf_.empty();
  state_ = State::Ground;
  if (s == State::Escape) {
    key(named("Esc"), KeyAction::Press, false, out);
  } else if (s == State::Csi && bare) {
    key(named("LeftBracket"), KeyAction::Press, false, out);  // Alt+[
  } else if (s == State::Ss3 && bare) {
    key(named("O"), KeyAction::Press, false, out);  // Alt+O
  }
}

int64_t InputDecoder::deadline() const {
  switch (state_) {
    case State::Ground:
      return std::numeric_limits<int64_t>::max();
    case State::Escape:
      return last_byte_ns_ + ESC_TIMEOUT_NS;
    case State::Csi:
    case State::Ss3:
      return last_byte_ns_ + (buf_.empty() ? ESC_TIMEOUT_NS : SEQUENCE_TIMEOUT_NS);
    case State::Paste:
      return last_byte_ns_ + PASTE_TIMEOUT_NS;
    default:
      return last_byte_ns_ + SEQUENCE_TIMEOUT_NS;
  }
}

}  // namespace vt
