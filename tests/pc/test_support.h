// Small programs for running the stand-in PC in tests.
#pragma once

#include "platform/hardware.h"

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

}  // namespace testing_pc
