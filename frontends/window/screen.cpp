#include "frontends/window/screen.h"

#include <algorithm>
#include <cstdlib>

namespace window {

namespace {

bool cursor_shows(const pc::Frame& f) {
  const raster::CursorLines lines = raster::cursor_lines(f.cursor_start, f.cursor_end);
  return f.cursor_enabled && pc::cursor_lit(f.number) && lines.first <= lines.last &&
         f.cursor_column < pc::SCREEN_COLUMNS && f.cursor_row < pc::SCREEN_ROWS;
}

bool has_blinking_cells(const pc::Frame& f) {
  if (!f.blink_enabled) return false;
  for (int i = 1; i < pc::TEXT_BYTES; i += 2) {
    if (f.text[i] & 0x80) return true;
  }
  return false;
}

}  // namespace

Screen::~Screen() {
  if (log_) std::fclose(log_);
  if (window_) SDL_DestroyWindow(window_);
  if (started_) SDL_Quit();
}

bool Screen::open(std::string& error) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");  // a window like any other
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  started_ = true;
  // With no display at all SDL falls back on drawing nowhere; unless asked for, that is no window.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    error = "no display found";
    return false;
  }
  // The largest whole multiple that fits the desktop.
  SDL_Rect usable{0, 0, raster::WIDTH, raster::ASPECT_HEIGHT};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int factor =
      std::max(1, std::min(usable.w / raster::WIDTH, usable.h / raster::ASPECT_HEIGHT));
  window_ = SDL_CreateWindow("vantrel#3", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             raster::WIDTH * factor, raster::ASPECT_HEIGHT * factor,
                             SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_StopTextInput();
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  if (const char* path = std::getenv("VANTREL_PRESENT_LOG")) log_ = std::fopen(path, "w");
  return true;
}

bool Screen::looks_same(const pc::Frame& f) const {
  const pc::Frame& s = frame_;
  return have_frame_ && f.text == s.text && f.colors == s.colors &&
         f.cursor_column == s.cursor_column && f.cursor_row == s.cursor_row &&
         f.cursor_start == s.cursor_start && f.cursor_end == s.cursor_end &&
         f.cursor_enabled == s.cursor_enabled && f.blink_enabled == s.blink_enabled &&
         cursor_shows(f) == cursor_shows(s) &&
         (!has_blinking_cells(f) || pc::blink_lit(f.number) == pc::blink_lit(s.number));
}

void Screen::show(const pc::Frame& frame) {
  if (looks_same(frame)) return;
  frame_ = frame;
  have_frame_ = true;
  raster::rasterise(frame_, picture_.pixels.data());
  draw();
  if (log_) {
    std::fprintf(log_, "%lld %lld\n", static_cast<long long>(frame.number),
                 static_cast<long long>(pc::Machine::host_ns()));
  }
}

void Screen::redraw() {
  if (have_frame_) draw();
}

void Screen::draw() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  if (surface->w != surface_width_ || surface->h != surface_height_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    surface_width_ = surface->w;
    surface_height_ = surface->h;
  }
  const int factor =
      std::max(1, std::min(surface->w / raster::WIDTH, surface->h / raster::ASPECT_HEIGHT));
  raster::scale(picture_, factor, true, scaled_);
  // Centred; cut at the edges when the window is smaller than one multiple.
  const int left = (surface->w - scaled_.width) / 2, top = (surface->h - scaled_.height) / 2;
  const int skip_x = std::max(0, -left), skip_y = std::max(0, -top);
  const int width = std::min(scaled_.width - skip_x, surface->w - std::max(0, left));
  const int height = std::min(scaled_.height - skip_y, surface->h - std::max(0, top));
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  auto* target = static_cast<uint8_t*>(surface->pixels) + std::max(0, top) * surface->pitch +
                 std::max(0, left) * surface->format->BytesPerPixel;
  SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888,
                    scaled_.pixels.data() + static_cast<size_t>(skip_y) * scaled_.width + skip_x,
                    scaled_.width * 4, surface->format->format, target, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace window
