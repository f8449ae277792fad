// The VGA as the text mode uses it: the DAC and its port protocol, the
// attribute controller's palette, the CRTC cursor registers and the retrace.
#pragma once

#include <array>
#include <cstdint>

#include "pc/clock.h"
#include "pc/device.h"

namespace pc {

struct Rgb {
  uint8_t r, g, b;  // 6 bits each
  friend bool operator==(Rgb, Rgb) = default;
};

// Text colour c (0-15) as mode 3 sets it up: the EGA's colours in the DAC,
// picked by the attribute controller's palette.
Rgb default_text_color(int c);

// A 6-bit DAC component in 8 bits, its top bits repeated below (63 is 255).
constexpr uint8_t dac_to_8bit(uint8_t six) {
  return static_cast<uint8_t>((six & 63) << 2 | (six & 63) >> 4);
}

// The VGA's own blink, from its count of frames: the cursor is lit for 8
// frames of every 16, the foreground of a blinking cell for 16 of every 32;
// both start lit at frame 0.
constexpr int64_t CURSOR_BLINK_FRAMES = 8;      // lit, then as many dark
constexpr int64_t CHARACTER_BLINK_FRAMES = 16;  // lit, then as many dark
constexpr bool cursor_lit(int64_t frame) {
  return (frame & CURSOR_BLINK_FRAMES) == 0;
}
constexpr bool blink_lit(int64_t frame) {
  return (frame & CHARACTER_BLINK_FRAMES) == 0;
}
// The first frame after `frame` in which that blink is otherwise: of the
// cursor, of the blinking characters, or of both; INT64_MAX for neither.
constexpr int64_t next_blink_change(int64_t frame, bool cursor, bool characters) {
  if (cursor) return (frame | (CURSOR_BLINK_FRAMES - 1)) + 1;
  if (characters) return (frame | (CHARACTER_BLINK_FRAMES - 1)) + 1;
  return INT64_MAX;
}
static_assert((CURSOR_BLINK_FRAMES & (CURSOR_BLINK_FRAMES - 1)) == 0 &&
                  (CHARACTER_BLINK_FRAMES & (CHARACTER_BLINK_FRAMES - 1)) == 0,
              "the blinks count frames by their bits");

// A cell's attribute byte as the VGA shows it: the foreground in bits 0-3;
// with the mode control's blink bit on, the background in bits 4-6 and bit 7
// blinking the cell, else the background in bits 4-7.
constexpr bool cell_blinks(uint8_t attribute, bool blink_enabled) {
  return blink_enabled && (attribute & 0x80) != 0;
}
struct CellColors {
  uint8_t foreground;  // text colour of the glyph's dots
  uint8_t background;  // text colour of the rest of the cell
  bool hidden;         // a blinking cell in the blink's dark phase: no glyph
  // The text colour the glyph's dots show in.
  constexpr uint8_t dots() const { return hidden ? background : foreground; }
};
// `lit`: blink_lit of the frame.
constexpr CellColors cell_colors(uint8_t attribute, bool blink_enabled, bool lit = true) {
  return {static_cast<uint8_t>(attribute & 15),
          static_cast<uint8_t>(blink_enabled ? attribute >> 4 & 7 : attribute >> 4),
          cell_blinks(attribute, blink_enabled) && !lit};
}

// The vertical retrace: the first two scan lines' time of each frame, at
// 31.469 kHz.
constexpr int64_t RETRACE_NS = 63'555;
bool in_retrace(int64_t t);
// The first start or end of a retrace after t.
int64_t next_retrace_edge(int64_t t);

class Vga : public Device {
 public:
  static constexpr uint16_t ATTRIBUTE_PORT = 0x3C0;  // index and data, by turns
  static constexpr uint16_t ATTRIBUTE_READ_PORT = 0x3C1;
  static constexpr uint16_t DAC_MASK_PORT = 0x3C6;
  static constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;  // reads the DAC's state
  static constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
  static constexpr uint16_t DAC_DATA_PORT = 0x3C9;
  static constexpr uint16_t CRTC_INDEX_PORT = 0x3D4;
  static constexpr uint16_t CRTC_DATA_PORT = 0x3D5;
  static constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;  // input status register 1
  static constexpr PortRange PORTS[] = {{ATTRIBUTE_PORT, INPUT_STATUS_PORT}};

  // Port 3DAh, read: input status register 1 (the read also sets port 3C0h
  // to take an index next).
  //   bit 0  display disabled: blanking, here only in the retrace
  //   bit 3  vertical retrace
  //   the others read 0
  static constexpr uint8_t DISPLAY_DISABLED = 0x01;
  static constexpr uint8_t VERTICAL_RETRACE = 0x08;

  // Attribute controller register 10h, the mode control, as mode 3 sets it (0Ch).
  //   bit 2  line graphics: characters C0h-DFh repeat their 8th column in the 9th
  //   bit 3  blink: attribute bit 7 blinks the character; clear, it is a bright background
  //   the others as mode 3 has them, unused here
  static constexpr uint8_t MODE_CONTROL = 0x10;
  static constexpr uint8_t MODE_LINE_GRAPHICS = 0x04;
  static constexpr uint8_t MODE_BLINK = 0x08;

  // The machine's clock tells the time the retrace runs on.
  explicit Vga(const Clock& clock);

  // 3C0h      write: an attribute register's index (bits 0-4), then its value
  // 3C1h      read: the attribute register indexed
  // 3C6h      the pixel mask, kept and not applied (text mode ignores it)
  // 3C7h      write: the index to read colours from; read: 03h after it, 00h after 3C8h
  // 3C8h      write: the index to write colours to; read: that index
  // 3C9h      red, green, blue in turn (6 bits each); the index moves on after blue
  // 3D4h/3D5h the CRTC's index and data (the cursor registers below)
  // 3DAh      read: input status register 1
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  // The input status changes at each start and end of a retrace.
  int64_t next_change(uint16_t port, int64_t now) const override {
    return port == INPUT_STATUS_PORT ? next_retrace_edge(now) : now;
  }
  // The retrace's edges are the VGA's events; it raises no interrupt.
  int64_t next_event(int64_t now) const override { return next_retrace_edge(now); }

  // Text colour c as the monitor shows it.
  Rgb text_color(int c) const { return dac_[palette_[c & 15]]; }
  std::array<Rgb, 256>& dac() { return dac_; }
  const std::array<uint8_t, 16>& palette() const { return palette_; }
  bool blink_enabled() const { return (mode_control_ & MODE_BLINK) != 0; }

  // CRTC cursor registers.
  //   0Ah cursor start: bits 0-4 the first scan line, bit 5 hides the cursor
  //   0Bh cursor end: bits 0-4 the last scan line
  //   0Eh, 0Fh the cursor's cell, 80 a row, high byte first
  static constexpr int CURSOR_START = 0x0A;
  static constexpr uint8_t CURSOR_DISABLED = 0x20;
  static constexpr uint8_t CURSOR_LINE = 0x1F;
  static constexpr int CURSOR_END = 0x0B;
  static constexpr int CURSOR_LOCATION_HIGH = 0x0E;
  static constexpr int CURSOR_LOCATION_LOW = 0x0F;
  uint8_t crtc(int index) const { return crtc_[index & 0x1F]; }
  void set_crtc(int index, uint8_t value) { crtc_[index & 0x1F] = value; }

 private:
  const Clock& clock_;
  std::array<Rgb, 256> dac_{};
  std::array<uint8_t, 16> palette_{};
  uint8_t mode_control_ = MODE_LINE_GRAPHICS | MODE_BLINK;
  // DAC address logic: one pending index per direction, a component counter.
  uint8_t read_index_ = 0;
  uint8_t write_index_ = 0;
  bool read_mode_ = false;
  int component_ = 0;
  uint8_t pending_[3] = {};
  uint8_t pel_mask_ = 0xFF;
  // attribute controller
  bool attr_data_next_ = false;
  uint8_t attr_index_ = 0;
  // CRTC
  uint8_t crtc_index_ = 0;
  std::array<uint8_t, 32> crtc_{};
};

}  // namespace pc
