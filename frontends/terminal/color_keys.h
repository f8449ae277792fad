// How the renderer keys a colour as the terminal is to show it: the kind in
// the top byte, the index or 24-bit value below. Shared by the choice of
// colours (renderer_looks.cpp) and the drawing (renderer.cpp).
#pragma once

#include <cstdint>

namespace terminal::color_keys {

constexpr uint32_t ANSI = 0x01000000;  // one of the terminal's 16
constexpr uint32_t CUBE = 0x02000000;  // one of its 256
constexpr uint32_t RGB = 0x03000000;   // 24-bit
// Without colours: the foreground bold or not, the background reverse or not.
constexpr uint32_t MONO = 0x04000000, MONO_BOLD = MONO | 1, MONO_REVERSE = MONO | 2;

}  // namespace terminal::color_keys
