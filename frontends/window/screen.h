// The window the monitor's picture shows in: whole multiples of it at the
// 4:3 aspect, centred, black around.
#pragma once

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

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
  // Shows the frame, unless it looks the same as the one shown last.
  void show(const pc::Frame& frame);
  // Draws the last frame again (the window was uncovered or resized).
  void redraw();
  SDL_Window* sdl_window() const { return window_; }

 private:
  bool looks_same(const pc::Frame& frame) const;
  void draw();

  SDL_Window* window_ = nullptr;
  bool started_ = false;
  bool have_frame_ = false;
  pc::Frame frame_;
  raster::Picture picture_{raster::WIDTH, raster::HEIGHT,
                           std::vector<uint32_t>(raster::WIDTH* raster::HEIGHT)};
  raster::Picture scaled_;
  int surface_width_ = 0;
  int surface_height_ = 0;
  std::FILE* log_ = nullptr;  // VANTREL_PRESENT_LOG: "frame host_ns" for each picture shown
};

}  // namespace window
