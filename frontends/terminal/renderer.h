// Turns frames of the stand-in PC into what a terminal needs to show them,
// sending only what changed since the last frame. Pure: bytes out, nothing
// written.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "pc/machine.h"

namespace terminal {

// None: the terminal's own colours only, bright text in bold and cells
// lighter behind than in front in reverse video.
enum class ColorDepth : uint8_t { Basic16, Indexed256, Direct, None };

struct Capabilities {
  ColorDepth depth = ColorDepth::Indexed256;
  bool palette = false;         // OSC 4 sets the colours of indexes 0-15
  bool synchronized = false;    // mode 2026 holds a frame back until it is whole
  bool scroll_region = true;    // DECSTBM
  bool erase_in_color = false;  // erasing paints the current background (bce)
};

// The index of the terminal's 16 colours that stands for text colour c.
int ansi_index(int c);
// Nearest of the 256-colour cube and grey ramp (16-255), and of the 16.
int nearest_256(pc::Rgb c);
int nearest_16(pc::Rgb c);

class Renderer {
 public:
  explicit Renderer(const Capabilities& caps) : caps_(caps) {}

  // Appends what takes the terminal from what it shows to `frame`; nothing
  // when it already shows it.
  void render(const pc::Frame& frame, std::string& out);
  // The terminal's screen is unknown: the next render clears it and draws all.
  void invalidate();
  // Draw with the 16 colours set through OSC 4, or with colours of their own.
  void set_palette_mode(bool on);
  bool palette_mode() const { return caps_.palette; }
  // Colours that do not hang on the terminal's 16: its 24-bit or 256 ones.
  void use_own_colors();

 private:
  // One cell as the terminal shows it. fg is NONE for a blank, whose
  // foreground cannot be seen.
  struct Look {
    uint32_t fg = UNKNOWN;
    uint32_t bg = UNKNOWN;
    uint8_t glyph = 0;
    friend bool operator==(const Look&, const Look&) = default;
  };
  using Screen = std::array<Look, pc::SCREEN_COLUMNS * pc::SCREEN_ROWS>;
  static constexpr uint32_t UNKNOWN = 0xFFFFFFFF;
  static constexpr uint32_t NONE = 0;
  static constexpr uint32_t DEFAULT = 0xFFFFFFFE;  // after SGR 0

  uint32_t color_key(int c, const pc::Frame& f) const;
  void mono_looks(const pc::Frame& f, Screen& s) const;
  void clear(const Screen& next, std::string& out);
  void looks(const pc::Frame& f, Screen& s) const;
  bool rows_equal(const Screen& a, int ra, const Screen& b, int rb) const;
  void scroll(const Screen& next, std::string& out);
  void draw_cells(const Screen& next, std::string& out);
  void move_to(int row, int col, std::string& out);
  void set_colors(uint32_t fg, uint32_t bg, std::string& out);
  void cursor(const pc::Frame& f, bool drew, std::string& out);

  Capabilities caps_;
  Screen shown_{};
  bool clear_ = true;
  std::bitset<16> palette_known_;  // the colours of palette_ the terminal has
  std::array<pc::Rgb, 16> palette_{};
  uint32_t fg_ = UNKNOWN, bg_ = UNKNOWN;  // the terminal's current colours
  int row_ = -1, col_ = -1;               // its cursor, -1 when unknown
  int cursor_style_ = -1;                 // DECSCUSR shown, -1 unknown
  int cursor_visible_ = -1;
  int cursor_row_ = -1, cursor_col_ = -1;
};

}  // namespace terminal
