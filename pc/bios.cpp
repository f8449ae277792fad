// The BIOS's keyboard handler talks to the machine through the same ports
// and memory as any other code.
#include "pc/bios.h"

#include "pc/event_recorder.h"
#include "pc/keys.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr FarPtr BIOS_KEYBOARD{0xE987, 0xF000};
constexpr FarPtr BIOS_IRET{0xFF53, 0xF000};

constexpr uint16_t BDA = BIOS_DATA_SEGMENT;
using bda::KEYBOARD_HEAD, bda::KEYBOARD_TAIL, bda::KEYBOARD_STATUS1, bda::KEYBOARD_STATUS2,
    bda::KEYBOARD_STATUS3;
constexpr uint16_t BUFFER_START = bda::KEYBOARD_BUFFER, BUFFER_END = bda::KEYBOARD_BUFFER_END;

constexpr uint8_t PREFIX_E0 = 0xE0, PREFIX_E1 = 0xE1;
constexpr uint8_t BREAK_BIT = 0x80;
consteval uint8_t make_of(std::string_view name) {
  return key_of(name).code;
}
constexpr uint8_t LEFT_SHIFT = make_of("LShift"), RIGHT_SHIFT = make_of("RShift");
constexpr uint8_t CTRL = make_of("LCtrl"), ALT = make_of("LAlt");
constexpr uint8_t CAPS_LOCK = make_of("CapsLock"), NUM_LOCK = make_of("NumLock");
constexpr uint8_t SCROLL_LOCK = make_of("ScrollLock");
constexpr uint8_t ENTER = make_of("Enter"), SLASH = make_of("Slash");
constexpr uint8_t PAD_FIRST = make_of("Kp7"), PAD_LAST = make_of("KpPeriod");
constexpr uint8_t PAD_MINUS = make_of("KpMinus"), PAD_PLUS = make_of("KpPlus");
constexpr uint8_t INSERT = make_of("Insert"), DELETE = make_of("Delete");
constexpr uint8_t F1 = make_of("F1"), F10 = make_of("F10");

// ASCII of the main block by scan code, plain and shifted; 0 for none.
constexpr char kPlain[] =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char kShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
constexpr uint8_t kPadDigits[] = {'7', '8', '9', '-', '4', '5', '6', '+', '1', '2', '3', '0', '.'};

uint16_t translate(uint8_t make, bool extended, uint8_t s1) {
  const bool shift = (s1 & (bda::LEFT_SHIFT | bda::RIGHT_SHIFT)) != 0;
  const bool ctrl = (s1 & bda::CTRL) != 0, alt = (s1 & bda::ALT) != 0;
  if (extended) {
    if (make == ENTER) return 0xE00D;                // keypad Enter
    if (make == SLASH) return 0xE02F;                // keypad /
    return static_cast<uint16_t>(make << 8 | 0xE0);  // grey cursor keys
  }
  if (make >= PAD_FIRST && make <= PAD_LAST) {
    const bool num = (s1 & bda::NUM_LOCK) != 0;
    if (num != shift) return static_cast<uint16_t>(make << 8 | kPadDigits[make - PAD_FIRST]);
    if (make == PAD_MINUS || make == PAD_PLUS)
      return static_cast<uint16_t>(make << 8 | kPadDigits[make - PAD_FIRST]);
    return static_cast<uint16_t>(make << 8);
  }
  if (make >= F1 && make <= F10) return static_cast<uint16_t>(make << 8);
  if (make >= sizeof kPlain - 1) return static_cast<uint16_t>(make << 8);
  char c = shift ? kShifted[make] : kPlain[make];
  const bool letter = (kPlain[make] >= 'a' && kPlain[make] <= 'z');
  if (letter && (s1 & bda::CAPS_LOCK)) c = shift ? kPlain[make] : kShifted[make];
  if (alt) return static_cast<uint16_t>(make << 8);
  if (ctrl) return static_cast<uint16_t>(make << 8 | (letter ? (kPlain[make] - 'a' + 1) : 0));
  return static_cast<uint16_t>(make << 8 | static_cast<uint8_t>(c));
}

void store_key(uint16_t key) {
  const uint16_t tail = peek_word(BDA, KEYBOARD_TAIL);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= BUFFER_END) next = BUFFER_START;
  if (next == peek_word(BDA, KEYBOARD_HEAD)) return;  // full: the key is lost
  poke_word(BDA, tail, key);
  poke_word(BDA, KEYBOARD_TAIL, next);
}

void set_bit(uint8_t& v, uint8_t bit, bool on) {
  v = on ? static_cast<uint8_t>(v | bit) : static_cast<uint8_t>(v & ~bit);
}

void keyboard_interrupt() {
  const uint8_t code = in_byte(KeyboardController::DATA_PORT);
  uint8_t s1 = peek_byte(BDA, KEYBOARD_STATUS1);
  uint8_t s2 = peek_byte(BDA, KEYBOARD_STATUS2);
  uint8_t s3 = peek_byte(BDA, KEYBOARD_STATUS3);
  EventRecorder::current().bios_key(code, s1, s2);
  const auto done = [&] {
    poke_byte(BDA, KEYBOARD_STATUS1, s1);
    poke_byte(BDA, KEYBOARD_STATUS2, s2);
    poke_byte(BDA, KEYBOARD_STATUS3, s3);
    out_byte(InterruptController::COMMAND_PORT, InterruptController::END_OF_INTERRUPT);
  };
  if (code == PREFIX_E0 || code == PREFIX_E1) {
    set_bit(s3, code == PREFIX_E0 ? bda::LAST_E0 : bda::LAST_E1, true);
    done();
    return;
  }
  const bool extended = (s3 & bda::LAST_E0) != 0;
  s3 &= static_cast<uint8_t>(~(bda::LAST_E0 | bda::LAST_E1));
  const bool up = (code & BREAK_BIT) != 0;
  const uint8_t make = code & ~BREAK_BIT;
  switch (make) {
    case LEFT_SHIFT:
    case RIGHT_SHIFT:
      // An E0h before a shift is a grey key's fake shift: no shift at all.
      if (!extended) set_bit(s1, make == LEFT_SHIFT ? bda::LEFT_SHIFT : bda::RIGHT_SHIFT, !up);
      done();
      return;
    case CTRL:
      set_bit(s1, bda::CTRL, !up);
      if (extended)
        set_bit(s3, bda::RIGHT_CTRL_DOWN, !up);
      else
        set_bit(s2, bda::LEFT_CTRL_DOWN, !up);
      done();
      return;
    case ALT:
      set_bit(s1, bda::ALT, !up);
      if (extended)
        set_bit(s3, bda::RIGHT_ALT_DOWN, !up);
      else
        set_bit(s2, bda::LEFT_ALT_DOWN, !up);
      done();
      return;
    case CAPS_LOCK:
    case NUM_LOCK:
    case SCROLL_LOCK: {
      if (make == SCROLL_LOCK && !up && (s1 & bda::CTRL)) {
        // Ctrl+Break: empty the buffer, flag it, tell INT 1Bh, leave a 0000h.
        poke_word(BDA, KEYBOARD_HEAD, BUFFER_START);
        poke_word(BDA, KEYBOARD_TAIL, BUFFER_START);
        poke_byte(BDA, bda::CTRL_BREAK_FLAG, 0x80);
        Registers r{};
        software_interrupt(0x1B, r);
        store_key(0x0000);
        done();
        return;
      }
      const uint8_t bit = make == CAPS_LOCK  ? bda::CAPS_LOCK
                          : make == NUM_LOCK ? bda::NUM_LOCK
                                             : bda::SCROLL_LOCK;
      if (!up && !(s2 & bit)) s1 ^= bit;
      set_bit(s2, bit, !up);
      done();
      return;
    }
    default:
      break;
  }
  if (!up) {
    if (make == DELETE && (s1 & (bda::CTRL | bda::ALT)) == (bda::CTRL | bda::ALT)) {
      done();
      throw RunEnded(RunEnded::Reason::Reset, "Ctrl+Alt+Del: the PC was reset");
    }
    if (make == INSERT && !extended && !(s2 & bda::INSERT)) s1 ^= bda::INSERT;
    if (make == INSERT) set_bit(s2, bda::INSERT, true);
    store_key(translate(make, extended, s1));
  } else if (make == INSERT) {
    set_bit(s2, bda::INSERT, false);
  }
  done();
}

void iret_stub() {}

}  // namespace

void bios_install(Machine& m) {
  m.register_code(BIOS_KEYBOARD, keyboard_interrupt);
  m.register_code(BIOS_IRET, iret_stub);
  for (int n = 0; n < 256; ++n) m.set_vector(n, BIOS_IRET);
  m.set_vector(0x09, BIOS_KEYBOARD);
  uint8_t* data = m.bios_data();
  data[KEYBOARD_HEAD] = BUFFER_START;
  data[KEYBOARD_TAIL] = BUFFER_START;
  data[bda::BUFFER_START_POINTER] = BUFFER_START;
  data[bda::BUFFER_END_POINTER] = BUFFER_END;
  data[bda::VIDEO_MODE] = 0x03;
  data[bda::SCREEN_COLUMNS] = 80;
  data[bda::CRTC_PORT] = 0xD4;  // 3D4h
  data[bda::CRTC_PORT + 1] = 0x03;
  data[bda::SCREEN_LAST_ROW] = 24;
  data[bda::CHARACTER_HEIGHT] = 16;
  // The shape the mode set left: 0607h, in the CRTC as lines 13-14.
  data[bda::CURSOR_START_LINE] = 0x06;
  data[bda::CURSOR_END_LINE] = 0x07;
  data[KEYBOARD_STATUS3] = bda::ENHANCED_KEYBOARD;
}

// The CRTC's cursor lines for a shape asked for through INT 10h 01h, as a
// VGA BIOS's cursor emulation puts a shape meant for the CGA's 8-line cell
// into the 16-line one: an underline keeps its height one line above the
// bottom (0607h becomes 0Dh-0Eh), a taller shape doubles its start and
// reaches the bottom. Any other shape, a hidden one (bit 5) among them, goes
// to the CRTC as it stands.
CursorRegisters crtc_cursor_registers(uint8_t start, uint8_t end) {
  constexpr uint8_t CELL_LAST_LINE = 15;
  const bool cga = (start & 0x60) == 0 && end < 8 && start <= end && (start | end) >= 4;
  if (!cga) return {start, end};
  if (end - start <= 2) {
    return {static_cast<uint8_t>(start - end + CELL_LAST_LINE - 1), CELL_LAST_LINE - 1};
  }
  return {static_cast<uint8_t>(start * 2), CELL_LAST_LINE};
}

// INT 10h: the calls the console makes.
void bios_video(Machine& m, Registers& r) {
  uint8_t* data = m.bios_data();
  const uint8_t ah = r.ax >> 8;
  switch (ah) {
    case 0x01: {
      const uint8_t start = r.cx >> 8, end = r.cx & 0xFF;
      // The data area keeps the shape as asked; the CRTC gets it in scan
      // lines of the 16-line font.
      data[bda::CURSOR_END_LINE] = end;
      data[bda::CURSOR_START_LINE] = start;
      const CursorRegisters lines = crtc_cursor_registers(start, end);
      m.vga().set_crtc(Vga::CURSOR_START, lines.start);  // bit 5 hides the cursor
      m.vga().set_crtc(Vga::CURSOR_END, lines.end);
      break;
    }
    case 0x02: {
      if ((r.bx >> 8) != 0) break;  // page 0 only
      const uint8_t row = r.dx >> 8, col = r.dx & 0xFF;
      data[bda::CURSOR_COLUMN] = col;
      data[bda::CURSOR_ROW] = row;
      const int pos = row * 80 + col;
      m.vga().set_crtc(Vga::CURSOR_LOCATION_HIGH, static_cast<uint8_t>(pos >> 8));
      m.vga().set_crtc(Vga::CURSOR_LOCATION_LOW, static_cast<uint8_t>(pos));
      break;
    }
    case 0x03:
      r.cx = static_cast<uint16_t>(data[bda::CURSOR_START_LINE] << 8 | data[bda::CURSOR_END_LINE]);
      r.dx = static_cast<uint16_t>(data[bda::CURSOR_ROW] << 8 | data[bda::CURSOR_COLUMN]);
      break;
    case 0x0F:
      r.ax = static_cast<uint16_t>(80 << 8 | data[bda::VIDEO_MODE]);
      r.bx &= 0x00FF;
      break;
    default:
      break;
  }
}

}  // namespace pc
