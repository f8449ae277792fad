// Placeholder until the window front-end lands.
#include <cstdio>

#include "platform/frontends.h"

int run_in_window(const std::function<void()>&) {
  std::fprintf(stderr, "vantrel3: the window front-end is not built yet\n");
  return 1;
}
