// Which frames the page has to draw again.
#pragma once

#include "pc/machine.h"

namespace web {

// True when the monitor shows the two frames dot for dot alike: the same
// cells and colours, and the same phase of whatever blinks on them.
bool same_picture(const pc::Frame& a, const pc::Frame& b);

}  // namespace web
