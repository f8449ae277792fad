// Fixtures for running the show's pieces on the headless PC.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"
#include "images/screen_image.h"
#include "keyboard/keyboard.h"
#include "palette/palette.h"
#include "platform/console.h"
#include "show/show.h"
#include "show/viewer.h"
#include "tests/support/run.h"

namespace show_test {

// A document whose row r carries r in its first three cells, so that a
// screen row tells which document row it shows.
struct NumberedDocument {
  explicit NumberedDocument(int rows) : cells(static_cast<size_t>(rows) * 80, Cell{' ', 0x07}) {
    for (int r = 1; r <= rows; ++r) {
      const std::string n = std::to_string(1000 + r).substr(1);
      for (int i = 0; i < 3; ++i) cells[(r - 1) * 80 + i].character = static_cast<uint8_t>(n[i]);
    }
  }
  std::vector<Cell> cells;
};

// A footer with only the bar slot: "(" 25 x "=" ")" on its row 3.
struct SlotFooter {
  SlotFooter() {
    cells.fill(Cell{' ', 0x00});
    cells[2 * 80 + 5] = Cell{'(', 0x0F};
    for (int i = 6; i < 31; ++i) cells[2 * 80 + i] = Cell{'=', 0x07};
    cells[2 * 80 + 31] = Cell{')', 0x0F};
  }
  std::array<Cell, 320> cells;
};

// The document row on a screen row, 0 when the row is blank there.
inline int row_shown(const pc::Frame& f, int screen_row) {
  int n = 0;
  for (int col = 1; col <= 3; ++col) {
    const uint8_t c = headless::cell_char(f, col, screen_row);
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Bright cells of the position bar; -1 when the slot is not a bar.
inline int bar_shown(const pc::Frame& f) {
  int bright = 0;
  for (int col = 7; col <= 31; ++col) {
    if (headless::cell_char(f, col, 24) != '=') return -1;
    const uint8_t a = headless::cell_attr(f, col, 24);
    if (a == 0x0F) {
      if (bright != col - 7) return -1;  // bright cells come first
      ++bright;
    } else if (a != 0x07) {
      return -1;
    }
  }
  return bright;
}

// What a viewer run leaves: the frames and text_attribute at its return.
struct ViewerRun {
  headless::HeadlessResult run;
  uint8_t attribute_at_return = 0;
  bool returned = false;
  // Index into run.frames of the first frame of the drop-in.
  size_t drop_in_start() const {
    for (size_t i = 0; i < run.frames.size(); ++i) {
      if (row_shown(run.frames[i], 1) != 0) return i;
    }
    return run.frames.size();
  }
};

// Sets the machine up as the show does before a document, then runs it.
inline ViewerRun run_viewer(int rows, const std::string& keys,
                            std::source_location where = std::source_location::current()) {
  const NumberedDocument doc(rows);
  const SlotFooter footer;
  ViewerRun v;
  v.run = test_run::run(
      keys,
      [&] {
        program_startup();
        install_keyboard_hook();
        save_palette();
        set_cursor_shape(CURSOR_NONE);
        black_palette();
        clear_screen();
        show_document(doc.cells.data(), footer.cells.data(), static_cast<int16_t>(rows));
        v.attribute_at_return = text_attribute;
        v.returned = true;
        remove_keyboard_hook();
      },
      {}, where);
  return v;
}

}  // namespace show_test
