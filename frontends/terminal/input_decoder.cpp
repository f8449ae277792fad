/*
 * Terminal bytes become key events and answers here, through a state machine whose state outlives
 * a read, so a sequence split between two reads still comes out whole. Bytes go one by one to the
 * handler of the current state; a final byte or string terminator has what was gathered in buf_
 * parsed and looked up as a key or an answer. A lone ESC looks like the start of a sequence, so
 * the caller has to call expire() once deadline() has passed, or the Esc key would wait for the
 * next byte.
 */
#include "frontends/terminal/input_decoder.h"

#include <cstdint>
#include <limits>

#include "frontends/terminal/key_sequences.h"
#include "frontends/terminal/questions.h"
#include "frontends/terminal/sequences.h"
#include "pc/keys.h"

namespace terminal {

namespace {

constexpr size_t MAX_CSI = 32;
constexpr size_t MAX_STRING = 512;
// Counted from the last read, not from the start of the paste: a long paste goes on while bytes
// come, and one whose end got lost stops swallowing keys after a second's silence.
constexpr int64_t PASTE_TIMEOUT_NS = 1'000'000'000;

constexpr pc::Key ESC = pc::key_of("Esc");

// The event type of the keyboard protocol. 1, a missing one and unknown numbers all count as a
// press.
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

}  // namespace

// "1;5:3" gives v[0][0] = 1, v[1][0] = 5, v[1][1] = 3 and a count of 2. Parts left out stay -1, so
// get() can tell them from a 0 that was sent.
CsiParams CsiParams::parse(std::string_view s) {
  CsiParams p;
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
      // Digits past the eighth parameter or fourth part are skipped, which keeps the writes inside
      // v; param itself counts on, and count is cut to 8 below.
      if (param < 8 && part < 4) {
        int& x = p.v[param][part];
        x = x < 0 ? 0 : x;
        // Further digits are ignored from here on: the largest value is 99,999,999, so a long run
        // of digits cannot overflow the int.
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
  // Zero when there was nothing but a marker or intermediates. dispatch_csi() needs that to tell a
  // bare CSI M or CSI [ from one with parameters; a lone ";" counts as two.
  p.count = any ? (param < 8 ? param + 1 : 8) : 0;
  return p;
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
  pc::Key k{};
  if (!sequence_key(Form::Byte, c, k)) return;
  // The index is taken before key() appends, so it is the place of the new event in `out`,
  // whatever `out` held before.
  text_events_.push_back(out.size());
  key(k, KeyAction::Press, false, out);
}

void InputDecoder::feed(std::string_view bytes, int64_t now, std::vector<Event>& out) {
  text_events_.clear();
  for (char c : bytes) byte(static_cast<uint8_t>(c), out);
  // An empty read leaves the time alone, or it would put off the time-outs of a waiting ESC.
  if (!bytes.empty()) last_byte_ns_ = now;
  // A paste without brackets: many different text keys in one read, more
  // than anyone types between two reads. Drop them all.
  if (static_cast<int>(text_events_.size()) > PASTE_KEYS) {
    bool same = true;
    // Keys are compared, not characters, so a held key whose repeats piled up between reads is
    // kept. "hello" in one read is five keys, not all the same, and is dropped; "help" is four and
    // stays.
    for (size_t i : text_events_) same = same && out[i].key == out[text_events_[0]].key;
    if (!same) {
      // From the back, so that erasing one event does not shift the indices still to come.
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
        // The string is still read to its end, so that the rest of it does not come out as typed
        // keys; dispatch_string() then drops it.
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
      // Counted, not looked at: these bytes may have any value, even ESC.
      if (--pending_ <= 0) state_ = State::Ground;
      return;
    case State::LinuxF:
      state_ = State::Ground;
      if (pc::Key k{}; sequence_key(Form::LinuxF, b, k)) key(k, KeyAction::Press, false, out);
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
      if (b == static_cast<uint8_t>(seq::PASTE_END[paste_match_])) {
        if (++paste_match_ == seq::PASTE_END.size()) state_ = State::Ground;
      } else {
        // An ESC that breaks a match may itself begin the real end mark, so matching goes on from
        // its second byte.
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
    // Continuation bytes to skip, from the lead byte: E2h 82h ACh sets 2, and the second of them
    // brings the state back to Ground.
    pending_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    return;
  }
  if (b < 0x80) text_key(b, out);
}

void InputDecoder::escape(uint8_t b, std::vector<Event>& out) {
  // One buffer serves CSI, SS3 and strings, so it is emptied here; expire() and deadline() also
  // take an empty one to mean nothing followed the introducer.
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
      key(ESC, KeyAction::Press, false, out);  // and a new ESC starts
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
    key(ESC, KeyAction::Press, false, out);
    ground(b, out);
    return;
  }
  // ESC and a character: Alt held with that key.
  if (pc::Key k{}; sequence_key(Form::Byte, b, k)) key(k, KeyAction::Press, false, out);
}

void InputDecoder::csi_byte(uint8_t b, std::vector<Event>& out) {
  if (b >= 0x20 && b <= 0x3F) {
    if (buf_.size() < MAX_CSI) {
      buf_.push_back(static_cast<char>(b));
    } else {
      overflow_ = true;
    }
  } else if (b >= 0x40 && b <= 0x7E) {
    // Set before the dispatch, which may itself move on to MouseX10, LinuxF or Paste.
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
  // Modifiers are gathered but not used: ESC O 5 P gives F1 just as ESC O P does. Their presence
  // in buf_ does stop expire() from reading Alt+O.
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
  if (pc::Key k{}; sequence_key(Form::Ss3, b, k)) key(k, KeyAction::Press, exact_, out);
}

void InputDecoder::dispatch_csi(uint8_t f, std::vector<Event>& out) {
  const CsiParams p = CsiParams::parse(buf_);
  if (p.bad) return;
  if (p.marker == '?') {
    if (Event e; csi_answer(p, f, e)) out.push_back(e);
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
  // The second part of the second parameter: CSI 97;1:3u is the A key going up. A terminal that
  // sends this part tells of releases, so the key is exact even without set_exact().
  const int event = p.get(1, 1, 1);
  const bool exact = exact_ || p.get(1, 1) >= 0;
  pc::Key k{0, false};
  if (f == 'u') {
    if (!sequence_key(Form::Code, static_cast<uint32_t>(p.get(0, 0, 0)), k)) return;
  } else if (f == '~') {
    const int n = p.get(0, 0, 0);
    if (n == 200) {
      state_ = State::Paste;
      paste_match_ = 0;
      return;
    }
    if (n == 27) {  // CSI 27 ; modifiers ; code ~
      if (!sequence_key(Form::Code, static_cast<uint32_t>(p.get(2, 0, 0)), k)) return;
    } else if (!sequence_key(Form::Tilde, static_cast<uint32_t>(n), k)) {
      return;
    }
  } else {
    // A final letter with parameters other than 1;mods is a cursor report
    // or something else we never asked for.
    const int first = p.get(0, 0, 1);
    // Without this a cursor report such as CSI 12;40R would come out as F3.
    if (first != 1 || p.count > 2) return;
    if (!sequence_key(Form::Csi, f, k)) return;
  }
  key(k, action_for(event), exact, out);
}

void InputDecoder::dispatch_string(std::vector<Event>& out) {
  if (overflow_) return;
  if (Event e; string_answer(string_kind_, buf_, e)) out.push_back(e);
}

void InputDecoder::expire(int64_t now, std::vector<Event>& out) {
  if (now < deadline()) return;
  const State s = state_;
  const bool bare = buf_.empty();
  state_ = State::Ground;
  if (s == State::Escape) {
    key(ESC, KeyAction::Press, false, out);
  } else if (s == State::Csi && bare) {
    key(pc::key_of("LeftBracket"), KeyAction::Press, false, out);  // Alt+[
  } else if (s == State::Ss3 && bare) {
    key(pc::key_of("O"), KeyAction::Press, false, out);  // Alt+O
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
      // ESC [ alone may be Alt+[, so it waits 60 ms like a lone ESC; once a parameter has come it
      // is surely a sequence and gets 500 ms.
      return last_byte_ns_ + (buf_.empty() ? ESC_TIMEOUT_NS : SEQUENCE_TIMEOUT_NS);
    case State::Paste:
      return last_byte_ns_ + PASTE_TIMEOUT_NS;
    default:
      return last_byte_ns_ + SEQUENCE_TIMEOUT_NS;
  }
}

}  // namespace terminal
