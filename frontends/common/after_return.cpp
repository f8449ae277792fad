#include "frontends/common/after_return.h"

namespace frontends {

void after_return(pc::Machine& m, int64_t every, const std::function<void(const pc::Frame&)>& show,
                  const std::function<bool(int64_t host_deadline_ns)>& wait) {
  // The machine stands still now: its time and the host's keep one offset.
  const int64_t host_now = pc::Machine::host_ns();
  const int64_t host_origin = host_now - m.machine_time(host_now);
  pc::Frame frame = m.snapshot();
  for (;;) {
    frame.number = pc::frame_at_ns(m.machine_time(pc::Machine::host_ns()));
    show(frame);
    const int64_t next = (frame.number / every + 1) * every;
    if (!wait(host_origin + pc::frame_start_ns(next))) return;
  }
}

}  // namespace frontends
