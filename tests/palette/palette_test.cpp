#include "palette/palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/hardware.h"
#include "tests/support/dac_watch.h"
#include "tests/support/run.h"

namespace {

// The frame the PC is in.
int64_t frame(const pc::MachineView& machine) {
  return pc::frame_at_ns(machine.now());
}

// Text colours 1-5 get components 63, 42, 21, 15 and 0 (the same in r, g, b).
const uint8_t kComponents[5] = {63, 42, 21, 15, 0};

void set_dac(uint8_t reg, uint8_t v) {
  out_byte(0x3C8, reg);
  for (int i = 0; i < 3; ++i) out_byte(0x3C9, v);
}

struct FadeRun {
  std::vector<pc::Frame> frames;
  size_t out_start = 0, in_start = 0;  // first frame of each fade
};

// `between` runs a frame after the fade-out's last, so each frame shows one step.
FadeRun run_fades(const std::function<void()>& between = nullptr) {
  FadeRun f;
  int64_t out_frame = 0, in_frame = 0;
  const auto r = test_run::run([&](pc::MachineView& machine) {
    for (int c = 1; c <= 5; ++c) set_dac(dac_index_table[c], kComponents[c - 1]);
    save_palette();
    out_frame = frame(machine) + 1;
    fade_out();
    if (between) {
      wait_vertical_retrace();
      between();
    }
    in_frame = frame(machine) + 1;
    fade_in();
  });
  f.frames = r.frames;
  f.out_start = static_cast<size_t>(out_frame - r.frames[0].number);
  f.in_start = static_cast<size_t>(in_frame - r.frames[0].number);
  return f;
}

TEST(Fades, ShowTheSteppedValuesInEachOfTheirFrames) {
  const std::vector<std::vector<int>> fade_out_values = {
      {60, 57, 54, 51, 48, 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0},
      {40, 38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0},
      {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
      {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  const std::vector<std::vector<int>> fade_in_values = {
      {6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51, 54, 57, 60, 63, 63},
      {4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 42},
      {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 21},
      {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  // A restore or a blackout between the fades changes nothing of what the next shows.
  for (const auto& between : std::vector<std::function<void()>>{nullptr, [] { restore_palette(); },
                                                                [] { black_palette(); }}) {
    const FadeRun f = run_fades(between);
    for (int c = 1; c <= 5; ++c) {
      for (int k = 0; k < 21; ++k) {
        const pc::Rgb out = f.frames[f.out_start + k].colors[c];
        const pc::Rgb in = f.frames[f.in_start + k].colors[c];
        EXPECT_EQ(out.r, fade_out_values[c - 1][k]) << "fade-out, colour " << c << " frame " << k;
        EXPECT_EQ(out.b, fade_out_values[c - 1][k]);
        EXPECT_EQ(in.g, fade_in_values[c - 1][k]) << "fade-in, colour " << c << " frame " << k;
      }
    }
  }
}

// Components whose twentieth is not their twenty-first, and others, with the
// step each fade takes: a twentieth of the saved value, rounded down.
struct Component {
  uint8_t value, step;
};
const Component kStepped[16] = {{20, 1}, {40, 2}, {60, 3}, {41, 2}, {62, 3}, {61, 3},
                                {19, 0}, {39, 1}, {59, 2}, {63, 3}, {21, 1}, {42, 2},
                                {0, 0},  {1, 0},  {22, 1}, {43, 2}};
// Colour c takes its red, green and blue from three places of the table, so
// that no two of its components are alike and none is the power-on colour.
const Component& stepped(int c, int k) {
  return kStepped[(c + 5 * k) % 16];
}

TEST(Fades, StepEachComponentByATwentiethOfItsSavedValue) {
  int64_t out_frame = 0, in_frame = 0;
  const auto r = test_run::run([&](pc::MachineView& machine) {
    for (int c = 0; c < 16; ++c) {
      out_byte(0x3C8, dac_index_table[c]);
      for (int k = 0; k < 3; ++k) out_byte(0x3C9, stepped(c, k).value);
    }
    save_palette();
    out_frame = frame(machine) + 1;
    fade_out();
    in_frame = frame(machine) + 1;
    fade_in();
  });
  const auto frame = [&](int64_t n) -> const pc::Frame& {
    return r.frames.at(static_cast<size_t>(n - r.frames.at(0).number));
  };
  for (int c = 0; c < 16; ++c) {
    for (int k = 0; k < 3; ++k) {
      const Component& s = stepped(c, k);
      const auto component = [k](const pc::Rgb& rgb) {
        return k == 0 ? rgb.r : k == 1 ? rgb.g : rgb.b;
      };
      SCOPED_TRACE("colour " + std::to_string(c) + " component " + std::to_string(k));
      EXPECT_EQ(component(frame(out_frame - 1).colors[c]), s.value);
      for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(component(frame(out_frame + i - 1).colors[c]), s.value - i * s.step)
            << "out " << i;
        // The fade-in starts from what the fade-out's steps left, not from black.
        EXPECT_EQ(component(frame(in_frame + i - 1).colors[c]), s.value - (20 - i) * s.step)
            << "in " << i;
      }
      EXPECT_EQ(component(frame(out_frame + 20).colors[c]), 0);
      EXPECT_EQ(component(frame(in_frame + 20).colors[c]), s.value);
    }
  }
}

TEST(Fades, LastExactlyTwentyOneFramesAndAreBlackBetween) {
  const FadeRun f = run_fades();
  EXPECT_EQ(f.in_start - f.out_start, 21u);
  // The frame before the fade-out still shows the saved colours.
  EXPECT_EQ(f.frames[f.out_start - 1].colors[1].r, 63);
}

TEST(Fades, WorkingPaletteComesBackToTheSavedOne) {
  const auto r = test_run::run([] {
    for (int c = 0; c < 16; ++c) set_dac(dac_index_table[c], static_cast<uint8_t>(c * 4 + 3));
    save_palette();
    for (int i = 0; i < 2; ++i) {
      fade_out();
      EXPECT_EQ(working_palette[15].red, (15 * 4 + 3) % 20);
      fade_in();
      EXPECT_EQ(std::memcmp(working_palette, saved_palette, sizeof(Palette)), 0);
    }
  });
  // The VGA shows the saved colours again.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(r.final.colors[c].g, c * 4 + 3) << "colour " << c;
}

TEST(Fades, TouchOnlyTheSixteenTextColourRegisters) {
  test_run::run([] {
    test_run::DacWatch watch;
    save_palette();
    fade_out();
    black_palette();
    restore_palette();
    fade_in();
    const auto& touched = watch.touched;
    std::bitset<256> expected;
    for (int reg : {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F}) {
      expected.set(static_cast<size_t>(reg));
    }
    EXPECT_EQ(touched, expected);
    EXPECT_FALSE(touched[6]);
    for (int reg = 8; reg <= 19; ++reg) EXPECT_FALSE(touched[static_cast<size_t>(reg)]);
  });
}

TEST(Fades, WaitVerticalRetraceReturnsAtTheNextRetraceStart) {
  test_run::run([](pc::MachineView& machine) {
    wait_vertical_retrace();
    const int64_t first = frame(machine);
    wait_vertical_retrace();  // called during the retrace: waits for the next
    EXPECT_EQ(frame(machine), first + 1);
    EXPECT_LT(machine.now() - pc::frame_start_ns(first + 1), 10'000);
  });
}

}  // namespace
