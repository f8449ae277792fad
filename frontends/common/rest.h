// While the program waits for a key, nothing but the VGA's blink changes the
// picture: how long a front-end may sleep then.
#pragma once

#include <cstdint>

#include "pc/frontend.h"

namespace frontends {

// The host time until which a front-end that last showed `shown` may sleep
// while the program waits for a key (wait_for_key's next_frame_ns): the end
// of the first frame that looks otherwise, by the cursor's blink where
// `cursor_blinks` (the front-end draws the cursor frame by frame) or by
// that of blinking characters, and no later than a still sleep may last.
int64_t rest_until(const pc::MachineView& m, const pc::Frame& shown, bool cursor_blinks,
                   int64_t next_frame_ns);

}  // namespace frontends
