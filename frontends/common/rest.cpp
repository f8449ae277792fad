/*
 * Turns the next blink change after the shown frame into a host time, held between the next frame
 * and the longest still sleep.
 */
#include "frontends/common/rest.h"

#include <algorithm>

#include "pc/clock.h"

namespace frontends {

int64_t rest_until(const pc::MachineView& m, const pc::Frame& shown, bool cursor_blinks,
                   int64_t next_frame_ns) {
  const int64_t change =
      pc::next_blink_change(shown.number, cursor_blinks, pc::has_blinking_cells(shown));
  const int64_t longest = next_frame_ns + pc::Clock::LONGEST_STILL;
  // Returns before the sum below, where INT64_MAX + 1 would overflow.
  if (change == INT64_MAX) return longest;
  // A frame is shown once its scan-out is over.
  return std::clamp(m.host_time(pc::frame_start_ns(change + 1)), next_frame_ns, longest);
}

}  // namespace frontends
