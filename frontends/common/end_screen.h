// What DOS does once the program has returned: the screen stays as it was
// left, its cursor blinking, until the front-end is done with it.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/machine.h"

namespace frontends {

// Shows the frame of the time through `show` at the start of every frame
// that is a multiple of `every`, and waits between them through `wait`
// (the host time to wait until); returns once `wait` returns false.
void keep_end_screen(pc::Machine& m, int64_t every,
                     const std::function<void(const pc::Frame&)>& show,
                     const std::function<bool(int64_t host_deadline_ns)>& wait);

}  // namespace frontends
