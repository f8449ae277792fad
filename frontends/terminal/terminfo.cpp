// terminfo's header defines a macro for every capability name: it stays
// in this file, after ours.
#include "frontends/terminal/probe.h"
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

#include <cstdlib>
#include <cstring>

namespace terminal {

namespace {
bool has_string(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}
}  // namespace

Terminfo read_terminfo(int fd) {
  Terminfo t;
  Capabilities& caps = t.caps;
  caps.depth = ColorDepth::Basic16;
  const char* term = std::getenv("TERM");
  t.named = term != nullptr && *term != '\0';
  int err = 0;
  t.known = t.named && setupterm(nullptr, fd, &err) == OK;
  if (t.known) {
    t.moves_cursor = has_string("cup");
    const int colors = tigetnum(const_cast<char*>("colors"));
    if (colors < 8) caps.depth = ColorDepth::None;
    if (colors >= 256) caps.depth = ColorDepth::Indexed256;
    if (tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0) {
      caps.depth = ColorDepth::Direct;
    }
    caps.scroll_region = has_string("csr");
    caps.erase_in_color = tigetflag(const_cast<char*>("bce")) > 0;
  }
  // COLORTERM, which a terminal hands down, tells of more colours; it does
  // not give colours to one whose entry says it has none.
  const char* colorterm = std::getenv("COLORTERM");
  if (caps.depth != ColorDepth::None && colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    caps.depth = ColorDepth::Direct;
  }
  return t;
}

}  // namespace terminal
