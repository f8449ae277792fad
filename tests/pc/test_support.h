// Small programs for running the stand-in PC in tests.
#pragma once

#include <string>
#include <vector>

#include "frontends/headless/headless.h"

namespace testing_pc {

// Waits for the starts of n vertical retraces by polling 3DAh.
inline void wait_retraces(int n) {
  for (int i = 0; i < n; ++i) {
    while (in_byte(0x3DA) & 0x08) {
    }
    while (!(in_byte(0x3DA) & 0x08)) {
    }
  }
}

inline std::vector<headless::ScriptAction> script(const std::string& text) {
  std::vector<headless::ScriptAction> actions;
  std::string error;
  if (!headless::parse_script(text, actions, error)) throw std::runtime_error(error);
  return actions;
}

}  // namespace testing_pc
