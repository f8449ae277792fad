// Placeholder until the terminal front-end lands.
#include <cstdio>

#include "platform/frontends.h"

int run_in_terminal(const std::function<void()>&) {
  std::fprintf(stderr, "vantrel3: the terminal front-end is not built yet\n");
  return 1;
}
