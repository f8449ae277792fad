// What comes in from the terminal: bytes in, PC keys and the terminal's
// answers to our questions out. The parser's state machine is here; which
// key a sequence stands for is in key_sequences.h, what an answer says in
// questions.h. Pure: time is passed in, nothing is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard.h"

namespace terminal {

enum class KeyAction : uint8_t { Press, Repeat, Release };

struct Event {
  enum class Type : uint8_t {
    Key,               // key, action, exact
    DeviceAttributes,  // the answer to CSI c
    Mode,              // DECRPM: number = mode, value = its state (0 = unknown mode)
    KeyboardFlags,     // CSI ? u answer: value = flags
    PaletteColor,      // OSC 4 answer: number = index, rgb = 16 bits a component
    CursorStyle,       // DECRQSS answer: value = DECSCUSR style
  };
  Type type = Type::Key;
  pc::Key key{0, false};
  KeyAction action = KeyAction::Press;
  bool exact = false;  // the terminal also tells when this key goes up
  int number = 0;
  int value = 0;
  uint16_t rgb[3] = {0, 0, 0};
};

// Parameters of a control sequence: up to 8, each with up to 4 parts split
// by ':'; -1 where one was left out.
struct CsiParams {
  char marker = 0;        // '<', '=', '>' or '?' before the parameters
  char intermediate = 0;  // the last of 20h-2Fh before the final byte
  int count = 0;
  int v[8][4];
  bool bad = false;

  int get(int i, int part = 0, int fallback = -1) const {
    if (i >= count || v[i][part] < 0) return fallback;
    return v[i][part];
  }
  // The bytes between CSI and the final byte.
  static CsiParams parse(std::string_view s);
};

class InputDecoder {
 public:
  // A lone ESC is the Esc key once this long has passed with nothing after it.
  static constexpr int64_t ESC_TIMEOUT_NS = 60'000'000;
  // A sequence left unfinished this long is dropped.
  static constexpr int64_t SEQUENCE_TIMEOUT_NS = 500'000'000;
  // More text keys than this in one read, not all the same key, is a paste.
  static constexpr int PASTE_KEYS = 4;

  // With the keyboard protocol on, keys in escape sequences come with their
  // releases (exact); plain bytes never do.
  void set_exact(bool on) { exact_ = on; }

  // One read's worth of bytes, received at `now`.
  void feed(std::string_view bytes, int64_t now, std::vector<Event>& out);
  // Settles what has waited past its time-out.
  void expire(int64_t now, std::vector<Event>& out);
  // When expire() has something to do; INT64_MAX when nothing waits.
  int64_t deadline() const;

 private:
  enum class State : uint8_t {
    Ground,
    Escape,        // after ESC
    Csi,           // after ESC [
    Ss3,           // after ESC O
    String,        // OSC, DCS, APC, PM, SOS: up to BEL or ST
    StringEscape,  // ESC inside a string
    MouseX10,      // three raw bytes after CSI M
    LinuxF,        // after ESC [ [
    Utf8,          // continuation bytes of a character
    Paste,         // inside a bracketed paste
  };

  void byte(uint8_t b, std::vector<Event>& out);
  void ground(uint8_t b, std::vector<Event>& out);
  void escape(uint8_t b, std::vector<Event>& out);
  void csi_byte(uint8_t b, std::vector<Event>& out);
  void ss3_byte(uint8_t b, std::vector<Event>& out);
  void dispatch_csi(uint8_t final_byte, std::vector<Event>& out);
  void dispatch_string(std::vector<Event>& out);
  void text_key(uint8_t c, std::vector<Event>& out);
  void key(pc::Key k, KeyAction action, bool exact, std::vector<Event>& out);

  State state_ = State::Ground;
  bool exact_ = false;
  bool overflow_ = false;
  char string_kind_ = 0;  // ']' OSC, 'P' DCS, other: ignored
  int pending_ = 0;       // bytes still to come in MouseX10 / Utf8
  size_t paste_match_ = 0;
  int64_t last_byte_ns_ = 0;
  std::string buf_;
  // Text keys of the current feed(), to drop them when it was a paste.
  std::vector<size_t> text_events_;
};

}  // namespace terminal
