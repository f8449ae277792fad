// The VGA as the text mode uses it: the DAC and its port protocol, the
// attribute controller's palette, the CRTC cursor registers and the retrace.
#pragma once

#include <array>
#include <bitset>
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
constexpr bool cursor_lit(int64_t frame) {
  return (frame & 8) == 0;
}
constexpr bool blink_lit(int64_t frame) {
  return (frame & 16) == 0;
}
// The first frame after `frame` in which that blink is otherwise: of the
// cursor, of the blinking characters, or of both; INT64_MAX for neither.
constexpr int64_t next_blink_change(int64_t frame, bool cursor, bool characters) {
  if (cursor) return (frame | 7) + 1;
  if (characters) return (frame | 15) + 1;
  return INT64_MAX;
}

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
  static constexpr uint8_t VERTICAL_RETRACE = 0x08;     // bits of the input status
  static constexpr uint8_t DISPLAY_DISABLED = 0x01;     // blanking, as in the retrace
  static constexpr PortRange PORTS[] = {{ATTRIBUTE_PORT, INPUT_STATUS_PORT}};

  // The retrace comes from the clock's frame timing.
  explicit Vga(const Clock& clock);

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  // The input status changes at each start and end of a retrace.
  int64_t next_change(uint16_t port, int64_t now) const override {
    return port == INPUT_STATUS_PORT ? clock_.next_retrace_edge() : now;
  }

  // Text colour c as the monitor shows it.
  Rgb text_color(int c) const { return dac_[palette_[c & 15]]; }
  std::array<Rgb, 256>& dac() { return dac_; }
  const std::array<uint8_t, 16>& palette() const { return palette_; }
  bool blink_enabled() const { return (mode_control_ & 0x08) != 0; }

  // Registers touched through the DAC data port since the last clear.
  const std::bitset<256>& dac_touched() const { return touched_; }
  void clear_dac_touched() { touched_.reset(); }

  // CRTC cursor registers.
  static constexpr int CURSOR_START = 0x0A;  // bit 5 hides the cursor
  static constexpr int CURSOR_END = 0x0B;
  static constexpr int CURSOR_LOCATION_HIGH = 0x0E;
  static constexpr int CURSOR_LOCATION_LOW = 0x0F;
  uint8_t crtc(int index) const { return crtc_[index & 0x1F]; }
  void set_crtc(int index, uint8_t value) { crtc_[index & 0x1F] = value; }

 private:
  const Clock& clock_;
  std::array<Rgb, 256> dac_{};
  std::array<uint8_t, 16> palette_{};
  uint8_t mode_control_ = 0x0C;
  std::bitset<256> touched_;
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
