// terminfo's header defines a macro for every capability name: it stays
// in this file, after ours.
#include "frontends/terminal/probe.h"
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

#include <cstdlib>
#include <cstring>

namespace vt {

Capabilities terminfo_capabilities(int fd) {
  Capabilities caps;
  caps.depth = ColorDepth::Basic16;
  int err = 0;
  const bool have_terminfo = std::getenv("TERM") != nullptr && setupterm(nullptr, fd, &err) == OK;
  if (have_terminfo) {
    const int colors = tigetnum(const_cast<char*>("colors"));
    if (colors >= 256) caps.depth = ColorDepth::Indexed256;
    if (tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0) {
      caps.depth = ColorDepth::Direct;
    }
    const char* csr = tigetstr(const_cast<char*>("csr"));
    caps.scroll_region = csr != nullptr && csr != reinterpret_cast<char*>(-1);
    caps.erase_in_color = tigetflag(const_cast<char*>("bce")) > 0;
  }
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    caps.depth = ColorDepth::Direct;
  }
  return caps;
}

}  // namespace vt
