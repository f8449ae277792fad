/*
 * Converts between frame numbers and nanoseconds, and ties machine time to the host's monotonic
 * clock through one movable offset, so that a long stall is dropped instead of replayed.
 */
#include "pc/clock.h"

#include <time.h>

#include <algorithm>

namespace pc {

namespace {
// frame * 10^12 / 70086 in two parts; frames beyond kLastFrame (about 290
// years) all start where it does, so that nothing overflows.
constexpr int64_t kWholeNs = 1'000'000'000'000 / FRAME_RATE_MILLIHZ;
constexpr int64_t kRestNs = 1'000'000'000'000 % FRAME_RATE_MILLIHZ;
constexpr int64_t kLastFrame = (INT64_MAX - kWholeNs) / (kWholeNs + 1);
}  // namespace

int64_t frame_start_ns(int64_t frame) {
  frame = std::clamp(frame, -kLastFrame, kLastFrame);
  return frame * kWholeNs + frame * kRestNs / FRAME_RATE_MILLIHZ;
}

int64_t frame_at_ns(int64_t t) {
  // The double gives only an estimate; the loops step it to the last frame that starts at or
  // before t, so 28536368 gives frame 1 and 28536369 frame 2.
  auto f = static_cast<int64_t>(static_cast<double>(t) * (FRAME_RATE_MILLIHZ * 1e-12));
  f = std::clamp(f, -kLastFrame, kLastFrame);
  while (f < kLastFrame && frame_start_ns(f + 1) <= t) ++f;
  while (f > -kLastFrame && frame_start_ns(f) > t) --f;
  return f;
}

int64_t host_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void sleep_until_host(int64_t deadline_ns) {
  if (deadline_ns <= host_ns()) return;
  const timespec ts = to_timespec(deadline_ns);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

Clock::Clock(TimeMode mode, int64_t start)
    : mode_(mode), t_(start), host_origin_(host_ns() - start) {}

int64_t Clock::host_position(int64_t max_lag, int64_t& dropped) {
  int64_t h = machine_time(host_ns());
  dropped = 0;
  // With a max_lag of 250 ms and a lag of 400 ms, 150 ms is dropped and the result lies 250 ms
  // past t_, which itself stays put.
  if (h - t_ > max_lag) {
    dropped = h - t_ - max_lag;
    host_origin_ += dropped;
    h = t_ + max_lag;
  }
  return h;
}

}  // namespace pc
