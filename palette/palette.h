// The 16 text colours in the VGA DAC: saved, restored, blanked and faded.
#pragma once

#include <cstdint>

struct PaletteEntry {
  uint8_t red, green, blue;
};

using Palette = PaletteEntry[16];

constexpr int FADE_STEPS = 20;

// Text colour c is shown through DAC register dac_index_table[c].
extern const uint8_t dac_index_table[16];

extern Palette saved_palette;
extern Palette working_palette;

void wait_vertical_retrace();
void save_palette();
void restore_palette();
void black_palette();
void fade_out();
void fade_in();
