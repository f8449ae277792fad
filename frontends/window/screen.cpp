#include "frontends/window/screen.h"

#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frontends/common/present_log.h"
#include "frontends/raster/dots8.h"
#include "frontends/raster/picture_change.h"

namespace window {

namespace {

using raster::Dots8;

// A line of the picture with each dot twice.
VANTREL_WIDE_VECTORS void doubled(const uint32_t* from, uint32_t* to) {
  static_assert(raster::WIDTH % 8 == 0);
  for (int x = 0; x < raster::WIDTH; x += 8, to += 16) {
    Dots8 v;
    std::memcpy(&v, from + x, sizeof v);
    const Dots8 left = VANTREL_SHUFFLE(v, 0, 0, 1, 1, 2, 2, 3, 3);
    const Dots8 right = VANTREL_SHUFFLE(v, 4, 4, 5, 5, 6, 6, 7, 7);
    std::memcpy(to, &left, sizeof left);
    std::memcpy(to + 8, &right, sizeof right);
  }
}

// Dots skip_x to skip_x + width of a picture line made `factor` times as wide.
void widen(const uint32_t* from, int factor, int skip_x, int width, uint32_t* to) {
  if (skip_x == 0 && width == raster::WIDTH * factor) {
    switch (factor) {
      case 1:
        std::memcpy(to, from, sizeof(uint32_t) * raster::WIDTH);
        return;
      case 2:
        doubled(from, to);
        return;
      default:
        for (int x = 0; x < raster::WIDTH; ++x, to += factor) std::fill_n(to, factor, from[x]);
        return;
    }
  }
  for (int x = skip_x, end = skip_x + width; x < end;) {
    const uint32_t c = from[x / factor];
    const int stop = std::min(end, (x / factor + 1) * factor);
    for (; x < stop; ++x) *to++ = c;
  }
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool absolute(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/';
}

// The window systems worth trying. Wayland is reached through a socket in
// XDG_RUNTIME_DIR (or one WAYLAND_DISPLAY names in full), a path from the
// root; without one its library only prints a complaint of its own, and
// there is no display.
bool choose_driver(std::string& error) {
  if (absolute("XDG_RUNTIME_DIR") || absolute("WAYLAND_DISPLAY")) return true;
  std::string drivers;
  if (set("SDL_VIDEODRIVER")) {
    // The drivers asked for, but Wayland.
    std::string asked = std::getenv("SDL_VIDEODRIVER");
    for (size_t at = 0; at <= asked.size();) {
      const size_t comma = std::min(asked.find(',', at), asked.size());
      const std::string name = asked.substr(at, comma - at);
      if (!name.empty() && SDL_strcasecmp(name.c_str(), "wayland") != 0) {
        drivers += (drivers.empty() ? "" : ",") + name;
      }
      at = comma + 1;
    }
  } else if (set("DISPLAY")) {
    drivers = "x11";
  }
  if (drivers.empty()) {
    error = "no display found";
    return false;
  }
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  return true;
}

}  // namespace

Screen::~Screen() {
  if (log_) std::fclose(log_);
  if (window_) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool x11 = SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11;
    SDL_DestroyWindow(window_);
    // The answer to that, an error where the window has already gone, comes
    // in now, while this program's own error handler is in place, not at
    // SDL_Quit, which puts Xlib's back.
    if (x11) XSync(info.info.x11.display, False);
  }
  if (started_) SDL_Quit();
}

bool Screen::open(std::string& error) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");  // a window like any other
  // Every dot is drawn here; the window system's own framebuffer shows them
  // at the cost of one copy. Through GL it is a texture upload and a draw
  // more, and many times that where GL is done in software. (The variable
  // of the same name still chooses.)
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!choose_driver(error)) return false;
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

void Screen::show(const pc::Frame& frame) {
  if (have_frame_ && raster::same_picture(frame_, frame)) return;
  const Rows rows = have_frame_ ? raster::changed_cells(frame_, frame).rows : raster::ALL_ROWS;
  frame_ = frame;
  have_frame_ = true;
  raster::rasterise(frame_, next_.data(), static_cast<uint32_t>(rows.to_ulong()));
  Lines lines;
  constexpr size_t kLineBytes = sizeof(uint32_t) * raster::WIDTH;
  for (int y = 0; y < raster::HEIGHT; ++y) {
    if (!rows.test(static_cast<size_t>(y / raster::CELL_HEIGHT))) continue;
    const size_t at = static_cast<size_t>(y) * raster::WIDTH;
    if (std::memcmp(&next_[at], &picture_.pixels[at], kLineBytes) == 0) continue;
    std::memcpy(&picture_.pixels[at], &next_[at], kLineBytes);
    lines.set(static_cast<size_t>(y));
  }
  draw(lines);
  if (log_) frontends::write_present_line(log_, frame, pc::Machine::host_ns());
}

void Screen::switch_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Screen::redraw() {
  if (have_frame_) draw(Lines().set());
}

void Screen::draw(const Lines& changed) {
  Lines lines = changed;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  bool whole = false;  // the black around it too
  if (surface->w != surface_width_ || surface->h != surface_height_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    lines.set();
    whole = true;
  }
  rects_.clear();
  // Whole multiples at 4:3, each line of the picture repeated as often as
  // its share of the height (as raster::scale does), centred, cut at the
  // edges when the window is smaller than one multiple.
  const int factor =
      std::max(1, std::min(surface->w / raster::WIDTH, surface->h / raster::ASPECT_HEIGHT));
  const int scaled_width = raster::WIDTH * factor, scaled_height = raster::ASPECT_HEIGHT * factor;
  const int left = (surface->w - scaled_width) / 2, top = (surface->h - scaled_height) / 2;
  const int skip_x = std::max(0, -left);
  const int width = std::min(scaled_width - skip_x, surface->w - std::max(0, left));
  const int first_y = std::max(0, -top), end_y = std::min(scaled_height, surface->h - top);
  const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888;
  if (!direct) line_.resize(static_cast<size_t>(width));
  const size_t line_bytes = static_cast<size_t>(width) * surface->format->BytesPerPixel;

  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  auto* pixels =
      static_cast<uint8_t*>(surface->pixels) + std::max(0, left) * surface->format->BytesPerPixel;
  int previous = -1;  // the picture line the last line drawn came from
  int run_start = -1;
  for (int y = first_y; y <= end_y; ++y) {
    const int sy = y < end_y ? y * raster::HEIGHT / scaled_height : -1;
    const bool wanted = sy >= 0 && lines.test(static_cast<size_t>(sy));
    if (!wanted) {
      if (run_start >= 0) {
        rects_.push_back({std::max(0, left), top + run_start, width, y - run_start});
        run_start = -1;
      }
      previous = -1;
      continue;
    }
    if (run_start < 0) run_start = y;
    uint8_t* out = pixels + static_cast<size_t>(top + y) * surface->pitch;
    // A line again: widening it anew from the picture's line, which is at
    // hand, reads less than copying the window's line above.
    if (sy == previous && (!direct || factor == 1)) {
      std::memcpy(out, out - surface->pitch, line_bytes);
      continue;
    }
    previous = sy;
    const uint32_t* from = picture_.pixels.data() + static_cast<size_t>(sy) * raster::WIDTH;
    uint32_t* to = direct ? reinterpret_cast<uint32_t*>(out) : line_.data();
    widen(from, factor, skip_x, width, to);
    if (!direct) {
      SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, line_.data(), width * 4,
                        surface->format->format, out, surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!rects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }
}

}  // namespace window
