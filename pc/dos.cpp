/*
 * Sets up DOS's share of the interrupt vectors and answers INT 21h from the machine's vector
 * table; the prompt screen is built without a machine.
 */
#include "pc/dos.h"

#include "pc/event_recorder.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr FarPtr DOS_BREAK{0x0100, 0x0070};

void dos_break_handler() {
  EventRecorder::current().ctrl_break();
}

}  // namespace

std::vector<Cell> dos_prompt_screen(uint8_t attribute) {
  std::vector<Cell> s(SCREEN_CELLS, Cell{' ', attribute});
  const char* lines[] = {"C:\\>cd MAGS", "", "C:\\MAGS>vantrel3"};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; lines[row][col]; ++col) {
      s[row * SCREEN_COLUMNS + col].character = static_cast<uint8_t>(lines[row][col]);
    }
  }
  return s;
}

// Has to run after bios_install, which points every vector, 1Bh included, at an IRET.
void dos_install(Machine& m) {
  m.register_code(DOS_BREAK, dos_break_handler);
  m.set_vector(0x1B, DOS_BREAK);
}

void dos_call(Machine& m, Registers& r) {
  const uint8_t ah = r.ax >> 8, al = r.ax & 0xFF;
  if (ah == 0x25) {
    m.set_vector(al, FarPtr{r.dx, r.ds});
  } else if (ah == 0x35) {
    const FarPtr v = m.vector(al);
    // The handler goes back in ES:BX, whereas 25h takes it in DS:DX.
    r.bx = v.offset;
    r.es = v.segment;
  }
}

}  // namespace pc
