// The window the monitor's picture shows in: whole multiples of it at the
// 4:3 aspect, centred, black around.
#pragma once

#include <SDL2/SDL.h>

#include <bitset>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/raster/raster.h"
#include "pc/machine.h"

namespace window {

class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  // Starts SDL's video and opens the window; false, and why, without a display.
  bool open(std::string& error);
  // Shows the frame, unless it looks the same as the one shown last; only
  // the rows of text that changed are rasterised again, and of those only
  // the lines of dots that changed are drawn and sent to the display.
  void show(const pc::Frame& frame);
  // Draws the last frame again (the window was uncovered or resized).
  void redraw();
  // Full screen, or back to the window it was.
  void switch_full_screen();
  // The picture shown last, as the VGA sends it (720x400).
  raster::Picture shown() const { return have_frame_ ? raster::rasterise(frame_) : picture_; }
  SDL_Window* sdl_window() const { return window_; }

 private:
  using Rows = std::bitset<pc::SCREEN_ROWS>;
  using Lines = std::bitset<raster::HEIGHT>;  // of the 720x400 picture
  void draw(const Lines& lines);

  SDL_Window* window_ = nullptr;
  bool started_ = false;
  bool have_frame_ = false;
  pc::Frame frame_;
  raster::Picture picture_{raster::WIDTH, raster::HEIGHT,
                           std::vector<uint32_t>(raster::WIDTH* raster::HEIGHT)};
  std::vector<uint32_t> next_ = std::vector<uint32_t>(raster::WIDTH * raster::HEIGHT);
  std::vector<uint32_t> line_;  // one widened line, where the window's pixels are not 0RGB
  std::vector<SDL_Rect> rects_;
  int surface_width_ = 0;
  int surface_height_ = 0;
  // VANTREL_PRESENT_LOG: a line for each picture shown: the frame, the host
  // time in ns, and a fingerprint of each of the 25 rows of text (cells).
  std::FILE* log_ = nullptr;
};

}  // namespace window
