// The clock the machine runs on: the frame timing of mode 3 (70.086 Hz; the
// VGA's vertical retrace starts each frame) and the machine's time, either
// virtual (moved only by what the program does) or real (tied to the host's
// monotonic clock).
#pragma once

#include <time.h>

#include <cstdint>

namespace pc {

enum class TimeMode { Virtual, Real };

constexpr int64_t FRAME_RATE_MILLIHZ = 70'086;

int64_t frame_start_ns(int64_t frame);
int64_t frame_at_ns(int64_t t);

// Nanoseconds as the timespec the system's waits take.
inline timespec to_timespec(int64_t ns) {
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// Host monotonic clock in ns; what real time runs on.
int64_t host_ns();
// Sleeps until the host clock reaches deadline_ns (no time when it has).
void sleep_until_host(int64_t deadline_ns);

class Clock {
 public:
  // How far the program may fall behind the host clock and still catch up.
  static constexpr int64_t MAX_LAG = 250'000'000;
  // How long a front-end may sleep through frames in which nothing can
  // change (the program waits for a key), which then come at once.
  static constexpr int64_t LONGEST_STILL = 1'000'000'000;

  Clock(TimeMode mode, int64_t start);

  TimeMode mode() const { return mode_; }
  int64_t now() const { return t_; }
  void set(int64_t t) { t_ = t; }
  int64_t frame() const { return frame_at_ns(t_); }

  // Real time: machine time of a host instant, and back.
  int64_t machine_time(int64_t host) const { return host - host_origin_; }
  int64_t host_time(int64_t machine) const { return machine + host_origin_; }
  // Where the host clock is now, in machine time. A host that ran on more
  // than max_lag past the machine (stopped, starved) moves the origin: the
  // time lost is gone, as for a PC that was switched off, not played fast.
  // `dropped` is how much went.
  int64_t host_position(int64_t max_lag, int64_t& dropped);
  // The host's clock ran on for ns while the machine stood still (a page
  // in a hidden tab): the machine's time goes on from where it stood.
  void hold_clock(int64_t ns) { host_origin_ += ns; }

 private:
  TimeMode mode_;
  int64_t t_;
  int64_t host_origin_;
};

}  // namespace pc
