// What a front-end is to the stand-in PC: the monitor's picture of each
// frame, handed over as its scan-out ends, and the waits of real time, in
// which the front-end takes the host's input; and what it sees of the PC,
// handed to it when the PC boots.
#pragma once

#include <array>
#include <cstdint>

#include "pc/keyboard.h"
#include "pc/vga.h"

namespace pc {

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_CELLS = SCREEN_COLUMNS * SCREEN_ROWS;

// One cell of the text, as text memory holds it: character, then attribute.
struct Cell {
  uint8_t character = 0;
  uint8_t attribute = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};
// So that a screen of cells is text memory's bytes, copied at once.
static_assert(sizeof(Cell) == 2);
// The bytes of text memory a screen takes.
constexpr int TEXT_BYTES = SCREEN_CELLS * static_cast<int>(sizeof(Cell));

// What the monitor shows in one frame.
struct Frame {
  int64_t number = 0;                      // frames since power-on
  std::array<Cell, SCREEN_CELLS> cells{};  // row by row, from the top left
  std::array<Rgb, 16> colors{};            // text colour -> palette register -> DAC
  uint8_t cursor_column = 0;               // 0-based
  uint8_t cursor_row = 0;
  uint8_t cursor_start = 13;  // the cursor's scan lines, as the CRTC holds them
  uint8_t cursor_end = 14;
  bool cursor_enabled = true;  // false when the CRTC disables it
  bool blink_enabled = true;   // attribute bit 7 blinks (else bright background)
  // The same state of the machine; whether two frames look the same is the
  // monitor's question (raster::same_picture).
  friend bool operator==(const Frame&, const Frame&) = default;

  // The cell at a column and row, both from 0.
  Cell& cell(int column, int row) { return cells[row * SCREEN_COLUMNS + column]; }
  const Cell& cell(int column, int row) const { return cells[row * SCREEN_COLUMNS + column]; }
};

// Some cell's character blinks: its bit 7 is set and means blink.
inline bool has_blinking_cells(const Frame& frame) {
  if (!frame.blink_enabled) return false;
  for (const Cell& cell : frame.cells) {
    if (cell_blinks(cell.attribute, frame.blink_enabled)) return true;
  }
  return false;
}

// What a front-end sees of the PC it plays: the keyboard it feeds and the
// clock the keys go in by. The Machine is one; a bare keyboard on a clock
// of its own can be another, so that the keys' times are tried alone.
class MachineView {
 public:
  virtual Keyboard& keyboard() = 0;
  // The machine's time (ns since power-on).
  virtual int64_t now() const = 0;
  // Machine time of a host instant (real time), and back.
  virtual int64_t machine_time(int64_t host) const = 0;
  virtual int64_t host_time(int64_t machine) const = 0;
  // When input that comes in now takes effect: never before now().
  virtual int64_t input_time() const = 0;
  // Real time: the host ran on for ns with the machine held still.
  virtual void hold_clock(int64_t ns) = 0;

 protected:
  ~MachineView() = default;
};

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Called by Machine::boot with the machine it made, before the machine
  // runs anything (its BIOS included): the PC whose frames come from here
  // on and whose keyboard the front-end feeds, until the next boot.
  virtual void booting(MachineView& machine) { (void)machine; }
  // Called by the machine once for every frame, when its scan-out is over.
  // `catching_up` (real time only): the host is already past the end of the
  // next frame, so the machine hands that one over at once as well; a
  // front-end shows only the last frame of such a run.
  virtual void present(const Frame& frame, bool catching_up) = 0;
  // Real time: block until the host clock reaches deadline_ns or input came
  // in (fed to the machine's keyboard). Virtual time never calls it.
  virtual void wait(int64_t deadline_ns);
  // Real time: the same, while the program waits for the keyboard alone, so
  // that nothing but a key changes the screen's memory. A front-end whose
  // picture stays as it is may sleep past the deadline; the frames in
  // between come at once when it wakes.
  virtual void wait_for_key(int64_t next_frame_ns) { wait(next_frame_ns); }
  // Real time: take whatever input is waiting, without blocking.
  virtual void poll() {}
};

}  // namespace pc
