#include "frontends/common/end_screen.h"

namespace frontends {

void keep_end_screen(pc::Machine& m, int64_t every,
                     const std::function<void(const pc::Frame&)>& show,
                     const std::function<bool(int64_t host_deadline_ns)>& wait) {
  pc::Frame frame = m.snapshot();
  for (;;) {
    // The offset of the machine's time to the host's is taken anew each
    // time: a page hidden in between held the machine still.
    const int64_t host_now = pc::Machine::host_ns();
    const int64_t now = m.machine_time(host_now);
    frame.number = pc::frame_at_ns(now);
    show(frame);
    const int64_t next = (frame.number / every + 1) * every;
    if (!wait(host_now + pc::frame_start_ns(next) - now)) return;
  }
}

}  // namespace frontends
