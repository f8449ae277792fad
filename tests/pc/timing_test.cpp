#include <gtest/gtest.h>
#include <time.h>

#include <vector>

#include "test_support.h"
#include "tests/support/run.h"

namespace {

using pc::Machine;
using testing_pc::wait_retraces;

TEST(Retrace, APollStartedDuringARetraceWaitsForTheNextOne) {
  std::vector<int64_t> at;
  test_run::run([&] {
    wait_retraces(1);
    at.push_back(Machine::get().now());
    EXPECT_TRUE(in_byte(0x3DA) & 0x08);  // still in that retrace
    wait_retraces(1);
    at.push_back(Machine::get().now());
    wait_retraces(1);
    at.push_back(Machine::get().now());
  });
  ASSERT_EQ(at.size(), 3u);
  const int64_t first = pc::frame_at_ns(at[0]);
  for (int i = 0; i < 3; ++i) {
    // Each wait returns within a few reads of the start of the next retrace.
    EXPECT_EQ(pc::frame_at_ns(at[i]), first + i);
    EXPECT_LT(at[i] - pc::frame_start_ns(first + i), 10'000);
  }
}

TEST(Retrace, EveryFrameIsPresentedOnceAndInOrder) {
  const auto r = test_run::run([] { wait_retraces(50); });
  ASSERT_GE(r.frames.size(), 50u);
  for (size_t i = 1; i < r.frames.size(); ++i) {
    EXPECT_EQ(r.frames[i].number, r.frames[i - 1].number + 1);
  }
}

// The host is busy for several frames, then the program waits for each
// retrace, drawing a scrolled frame after each or not: no frame is lost.
// Catching up, the program's own work between retraces takes its own time:
// a late host must not spread a frame's drawing over the frames it missed.
void expect_no_frame_lost_after_a_stall(bool draw) {
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  Machine& m = Machine::boot(options);
  std::vector<int64_t> frames;
  test_run::expect_returned(m.run([&] {
    wait_retraces(1);
    frames.push_back(Machine::get().frame());
    const timespec stall{0, 80'000'000};
    nanosleep(&stall, nullptr);
    const uint8_t row[160] = {};
    for (int i = 0; i < 12; ++i) {
      wait_retraces(1);
      frames.push_back(Machine::get().frame());
      if (!draw) continue;
      // A window of 20 rows and a few bytes more, as a scrolled frame is drawn.
      for (uint16_t r = 0; r < 20; ++r) copy_to_memory(0xB800, r * 160, row, sizeof row);
      for (uint16_t c = 0; c < 20; ++c) poke_byte(0xB800, 24 * 160 + c * 2, '=');
    }
  }));
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1) << i;
}

TEST(Retrace, RealTimeLosesNoFrameWhenTheHostIsLate) {
  expect_no_frame_lost_after_a_stall(false);
}

TEST(Retrace, RealTimeLosesNoFrameToDrawingWhileCatchingUp) {
  expect_no_frame_lost_after_a_stall(true);
}

// A front-end whose drawing takes the host a millisecond, as a window's may.
class SlowScreen : public pc::Frontend {
 public:
  void present(const pc::Frame&, bool) override {
    const int64_t until = Machine::host_ns() + 1'000'000;
    while (Machine::host_ns() < until) {
    }
  }
};

TEST(Retrace, RealTimeLosesNoFrameToAHeldKeysRepeats) {
  SlowScreen screen;
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  options.frontend = &screen;
  Machine& m = Machine::boot(options);
  // Down held 1.5 s: eleven repeats once the delay is over, each one a
  // keyboard interrupt (the BIOS's handler) while the program waits for a retrace.
  const int64_t down = m.now() + 30'000'000;
  m.keyboard().press({0x50, true}, down);
  m.keyboard().release({0x50, true}, down + 1'500'000'000);
  std::vector<int64_t> frames;
  test_run::expect_returned(m.run([&] {
    while (Machine::get().now() < down + 1'600'000'000) {
      wait_retraces(1);
      frames.push_back(Machine::get().frame());
    }
  }));
  std::vector<int64_t> lost;
  for (size_t i = 1; i < frames.size(); ++i) {
    for (int64_t f = frames[i - 1] + 1; f < frames[i]; ++f) lost.push_back(f);
  }
  EXPECT_TRUE(lost.empty()) << lost.size() << " frames lost, the first " << lost[0];
}

// The program stops for 700 ms (49 frames), the machine told of it as time
// it stood still or not, then runs on for 100 ms of the host's time: the
// frames it went through then, and where the first of them was.
struct AfterAStop {
  int frames = 0;
  int64_t first = 0;  // frames on from the one before the stop
};
AfterAStop run_a_stop(bool stood_still) {
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  Machine& m = Machine::boot(options);
  AfterAStop after;
  test_run::expect_returned(m.run([&] {
    wait_retraces(1);
    const int64_t stood_at = Machine::get().frame();
    const int64_t stop_from = Machine::host_ns();
    const timespec stop{0, 700'000'000};
    nanosleep(&stop, nullptr);
    if (stood_still) Machine::get().hold_clock(Machine::host_ns() - stop_from);
    const int64_t until = Machine::host_ns() + 100'000'000;
    while (Machine::host_ns() < until) {
      wait_retraces(1);
      if (after.frames++ == 0) after.first = Machine::get().frame() - stood_at;
    }
  }));
  return after;
}

TEST(Retrace, ALongStopIsSkippedNotPlayedFast) {
  // About a quarter of a second is caught up (17 frames) and 100 ms run on
  // (7); the rest of the stop is not played.
  const AfterAStop after = run_a_stop(false);
  EXPECT_GE(after.frames, 20);
  EXPECT_LE(after.frames, 30);
}

// As a hidden page does: the machine goes on from the frame it stood at,
// neither catching up nor skipping.
TEST(Retrace, AStopTheMachineStoodStillForIsNeitherCaughtUpNorSkipped) {
  const AfterAStop after = run_a_stop(true);
  // The next frame, or one or two on for a loaded host (a catch-up is 17
  // frames, a stop played fast 49); 100 ms run on are 7 frames, give or
  // take a loaded host's late wakes.
  EXPECT_LE(after.first, 3);
  EXPECT_GE(after.frames, 6);
  EXPECT_LE(after.frames, 12);
}

// A key comes in at the host's time, but never in the machine's past: a
// machine ahead of the host clock (it may run ahead a little, and a clock
// set back by a stand-still puts it further ahead) takes it at its now.
TEST(Retrace, InputTakesEffectAtTheHostsTimeButNeverInTheMachinesPast) {
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  Machine& m = Machine::boot(options);
  const int64_t before = m.machine_time(Machine::host_ns());
  const int64_t at = m.input_time();
  EXPECT_GE(at, before);
  EXPECT_GE(at, m.now());
  m.hold_clock(10'000'000'000);  // the host's clock now 10 s behind the machine's
  EXPECT_EQ(m.input_time(), m.now());
}

TEST(Retrace, FrameTimesFollowTheModeThreeRate) {
  EXPECT_EQ(pc::frame_start_ns(0), 0);
  EXPECT_EQ(pc::frame_start_ns(70'086), 1'000'000'000'000);  // 70,086 frames in 1000 s
  for (int64_t f : {1, 2, 1000, 123'456'789}) {
    EXPECT_EQ(pc::frame_at_ns(pc::frame_start_ns(f)), f);
    EXPECT_EQ(pc::frame_at_ns(pc::frame_start_ns(f) - 1), f - 1);
  }
}

}  // namespace

namespace {

// A front-end that sleeps as long as it may while the program waits for a
// key, and has a key (A) struck at a host time of its own. It records when
// each frame was presented and whether cell 0 showed a star by then.
class SleepyScreen : public pc::Frontend {
 public:
  struct Shown {
    int64_t number;
    int64_t host_ns;
    bool star;
  };
  explicit SleepyScreen(int64_t key_at_host) : key_at_(key_at_host) {}

  void booting(pc::MachineView& machine) override { machine_ = &machine; }
  void present(const pc::Frame& frame, bool) override {
    shown.push_back({frame.number, Machine::host_ns(), frame.cells[0].character == '*'});
  }
  void wait(int64_t deadline_ns) override {
    pc::sleep_until_host(std::min(deadline_ns, key_at_));
    poll();
  }
  void wait_for_key(int64_t next_frame_ns) override {
    ++sleeps;
    pc::sleep_until_host(std::min(next_frame_ns + pc::Clock::LONGEST_STILL, key_at_));
    poll();
  }
  void poll() override {
    if (struck_ || Machine::host_ns() < key_at_) return;
    pc::MachineView& m = *machine_;
    struck_at = m.input_time();
    m.keyboard().press({0x1E, false}, struck_at);
    m.keyboard().release({0x1E, false}, struck_at + 50'000'000);
    struck_ = true;
  }

  std::vector<Shown> shown;
  int sleeps = 0;
  int64_t struck_at = -1;

 private:
  pc::MachineView* machine_ = nullptr;
  int64_t key_at_;
  bool struck_ = false;
};

// The first frame presented with the star, and that every frame up to it came.
const SleepyScreen::Shown* first_star(const SleepyScreen& screen) {
  for (size_t i = 1; i < screen.shown.size(); ++i) {
    EXPECT_EQ(screen.shown[i].number, screen.shown[i - 1].number + 1) << "a frame lost at " << i;
  }
  for (const SleepyScreen::Shown& s : screen.shown) {
    if (s.star) return &s;
  }
  return nullptr;
}

Machine& boot_real(pc::Frontend& frontend) {
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  options.frontend = &frontend;
  return Machine::boot(options);
}

}  // namespace

// Waiting on the retrace is waiting for time: however long nothing is
// drawn, the front-end is never let sleep through it, and what is drawn
// after two seconds of it is shown in its frame.
TEST(Rest, ADrawingAfterALongStillTimeIsShownOnTime) {
  SleepyScreen screen(INT64_MAX);
  Machine& m = boot_real(screen);
  int64_t drawn = 0;
  test_run::expect_returned(m.run([&] {
    wait_retraces(140);
    poke_byte(0xB800, 0, '*');
    drawn = Machine::get().frame();
    wait_retraces(2);
  }));
  EXPECT_EQ(screen.sleeps, 0);
  const SleepyScreen::Shown* star = first_star(screen);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->number, drawn);
  // Presented when its frame ended, give or take a loaded host; sleeping
  // through still frames would have made it up to a second late.
  const int64_t due = pc::frame_start_ns(drawn + 1) - m.machine_time(0);  // host time
  EXPECT_LT(star->host_ns - due, 300'000'000);
}

// While the program waits for a key, the front-end sleeps through the
// frames (a second at a time, not each frame): they come at once when it
// wakes, none lost, and the key struck after 2.5 s takes effect in the
// frame it came in.
TEST(Rest, StillFramesComeLateAndAtOnceAndTheKeyInItsFrame) {
  SleepyScreen screen(Machine::host_ns() + 2'500'000'000);
  Machine& m = boot_real(screen);
  int64_t seen = -1;
  test_run::expect_returned(m.run([&] {
    while (in_byte(0x60) & 0x80) {
    }
    seen = Machine::get().frame();
    poke_byte(0xB800, 0, '*');
    wait_retraces(2);
  }));
  ASSERT_GE(screen.struck_at, 0);
  EXPECT_EQ(seen, pc::frame_at_ns(screen.struck_at));
  const SleepyScreen::Shown* star = first_star(screen);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->number, seen);
  EXPECT_GE(screen.sleeps, 2);
  EXPECT_LE(screen.sleeps, 6);  // not one a frame (175)
}

namespace {

// A front-end whose sixth picture takes the host 200 ms (stalled), after
// which the machine is catching up: it notes each poll that comes right
// after a frame handed over while the host was already past the next one.
class StalledScreen : public pc::Frontend {
 public:
  void present(const pc::Frame&, bool catching_up) override {
    if (presented_++ == 5) pc::sleep_until_host(Machine::host_ns() + 200'000'000);
    behind_ = catching_up;
    caught_up_frames += behind_;
  }
  void wait(int64_t deadline_ns) override { pc::sleep_until_host(deadline_ns); }
  void poll() override { polls_while_behind += behind_; }

  int caught_up_frames = 0;
  int polls_while_behind = 0;

 private:
  int presented_ = 0;
  bool behind_ = false;
};

// A front-end that reads a key late that came at a time it knows (as one
// with time-stamped events does), during the program's wait for it. Late by
// less than the machine may lag (Clock::MAX_LAG), so that no time is dropped.
class LateReader : public pc::Frontend {
 public:
  LateReader(int64_t key_at_host, int64_t read_at_host)
      : key_at_(key_at_host), read_at_(read_at_host) {}
  void booting(pc::MachineView& machine) override { machine_ = &machine; }
  void present(const pc::Frame&, bool) override {}
  void wait_for_key(int64_t next_frame_ns) override {
    pc::sleep_until_host(std::min(next_frame_ns + pc::Clock::LONGEST_STILL, read_at_));
    poll();
  }
  void poll() override {
    if (struck_at >= 0 || Machine::host_ns() < read_at_) return;
    pc::MachineView& m = *machine_;
    struck_at = std::max(m.machine_time(key_at_), m.now());
    m.keyboard().press({0x1E, false}, struck_at);
    m.keyboard().release({0x1E, false}, struck_at + 500'000'000);
  }
  int64_t struck_at = -1;

 private:
  pc::MachineView* machine_ = nullptr;
  int64_t key_at_, read_at_;
};

}  // namespace

// Input read while catching up would take effect no sooner than the frames
// already due: the front-end is not polled until the machine is near the
// host again.
TEST(Rest, NoPollWhileTheMachineCatchesUp) {
  StalledScreen screen;
  boot_real(screen);
  test_run::expect_returned(Machine::get().run([] { wait_retraces(30); }));
  EXPECT_GT(screen.caught_up_frames, 0) << "the stall made no catching up";
  EXPECT_EQ(screen.polls_while_behind, 0);
}

// The frames slept through run at once up to the key, not to the host's
// now: the program sees the key in the frame it came in.
TEST(Rest, AKeyReadLateTakesEffectInTheFrameItCameIn) {
  const int64_t start = Machine::host_ns();
  LateReader reader(start + 1'500'000'000, start + 1'600'000'000);  // 7 frames late
  Machine& m = boot_real(reader);
  int64_t seen = -1;
  test_run::expect_returned(m.run([&] {
    while (in_byte(0x60) & 0x80) {
    }
    seen = Machine::get().frame();
  }));
  ASSERT_GE(reader.struck_at, 0);
  // Its frame, or the next when it came at the very end of one.
  EXPECT_GE(seen, pc::frame_at_ns(reader.struck_at));
  EXPECT_LE(seen, pc::frame_at_ns(reader.struck_at) + 1);
}
