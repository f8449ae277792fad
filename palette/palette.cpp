/*
 * Fades the 16 text colours through the DAC in step with the vertical retrace, using two copies in
 * memory: the saved colours, which stay as read, and the working ones, which each fade step moves
 * and writes out. save_palette fills both, so it has to run before a fade or a restore. fade_in
 * climbs from wherever fade_out left the working copy.
 */
#include "palette/palette.h"

#include "platform/hardware.h"

namespace {
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE = 0x08;

void write_entry(int c, const PaletteEntry& e) {
  out_byte(DAC_WRITE_INDEX, dac_index_table[c]);
  out_byte(DAC_DATA, e.red);
  out_byte(DAC_DATA, e.green);
  out_byte(DAC_DATA, e.blue);
}

// One step of a fade: every component moves by its own saved value / 20.
void fade_step(bool up) {
  for (int c = 0; c < 16; ++c) {
    PaletteEntry& w = working_palette[c];
    const PaletteEntry& s = saved_palette[c];
    uint8_t* components[3] = {&w.red, &w.green, &w.blue};
    const uint8_t saved[3] = {s.red, s.green, s.blue};
    for (int k = 0; k < 3; ++k) {
      // The remainder is dropped: a saved 63 moves by 3 a step and stands at 3 after 20 steps
      // down, while a saved 19 does not move.
      const auto step = static_cast<uint8_t>(saved[k] / FADE_STEPS);
      *components[k] = static_cast<uint8_t>(up ? *components[k] + step : *components[k] - step);
    }
    write_entry(c, w);
  }
}
}  // namespace

const uint8_t dac_index_table[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

Palette saved_palette;
Palette working_palette;

void wait_vertical_retrace() {
  // A retrace already under way is waited out first; otherwise two calls in a row could both
  // return within the same one.
  while (in_byte(INPUT_STATUS_1) & VERTICAL_RETRACE) {
  }
  while (!(in_byte(INPUT_STATUS_1) & VERTICAL_RETRACE)) {
  }
}

void save_palette() {
  for (int c = 0; c < 16; ++c) {
    out_byte(DAC_READ_INDEX, dac_index_table[c]);
    PaletteEntry e;
    e.red = in_byte(DAC_DATA);
    e.green = in_byte(DAC_DATA);
    e.blue = in_byte(DAC_DATA);
    saved_palette[c] = e;
    working_palette[c] = e;
  }
}

void restore_palette() {
  for (int c = 0; c < 16; ++c) write_entry(c, saved_palette[c]);
}

void black_palette() {
  for (int c = 0; c < 16; ++c) write_entry(c, PaletteEntry{0, 0, 0});
}

void fade_out() {
  for (int i = 0; i < FADE_STEPS; ++i) {
    wait_vertical_retrace();
    fade_step(false);
  }
  // The steps can leave up to 19 in a component, so black is written outright. The working copy
  // keeps that rest, and fade_in adds back exactly what was taken.
  wait_vertical_retrace();
  black_palette();
}

void fade_in() {
  for (int i = 0; i < FADE_STEPS; ++i) {
    wait_vertical_retrace();
    fade_step(true);
  }
  wait_vertical_retrace();
  restore_palette();
}
