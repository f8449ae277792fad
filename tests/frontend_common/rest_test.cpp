// How long a front-end may sleep while the program waits for a key: to the
// end of the first frame that looks otherwise than the one it showed, by the
// VGA's blink, and a whole still sleep when nothing blinks.
#include "frontends/common/rest.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pc/machine.h"

namespace {

// The first frame after `shown` whose cursor (or blinking characters) are lit
// otherwise, found frame by frame.
int64_t first_other_frame(int64_t shown, bool cursor, bool characters) {
  for (int64_t f = shown + 1;; ++f) {
    if (cursor && pc::cursor_lit(f) != pc::cursor_lit(shown)) return f;
    if (characters && pc::blink_lit(f) != pc::blink_lit(shown)) return f;
  }
}

TEST(Rest, SleepsToTheEndOfTheFirstFrameThatLooksOtherwise) {
  pc::Machine& m = pc::Machine::boot({});
  struct Case {
    int64_t shown;
    bool cursor_blinks;
    bool blinking_cell;
    bool blink_enabled;
  };
  const Case cases[] = {
      {0, true, false, true},    {6, true, false, true},    {7, true, false, true},
      {8, true, false, true},    {15, true, true, true},    {0, false, true, true},
      {15, false, true, true},   {16, false, true, true},   {31, false, true, true},
      {1000, false, true, true}, {1001, true, true, false},
  };
  for (const Case& c : cases) {
    pc::Frame frame;
    frame.number = c.shown;
    frame.blink_enabled = c.blink_enabled;
    if (c.blinking_cell) frame.cell(0, 1).attribute = 0x87;
    const int64_t next_frame = m.host_time(pc::frame_start_ns(c.shown + 1));
    const int64_t other =
        first_other_frame(c.shown, c.cursor_blinks, c.blinking_cell && c.blink_enabled);
    // Shown once its scan-out is over, at the next frame's start.
    EXPECT_EQ(frontends::rest_until(m, frame, c.cursor_blinks, next_frame),
              m.host_time(pc::frame_start_ns(other + 1)))
        << "frame " << c.shown << (c.cursor_blinks ? ", the cursor blinks" : "")
        << (c.blinking_cell ? ", a cell blinks" : "");
  }
}

TEST(Rest, SleepsNoLongerThanAStillSleepAndNoShorterThanToTheNextFrame) {
  pc::Machine& m = pc::Machine::boot({});
  pc::Frame still;  // no blinking cell, and the cursor drawn as it stands
  still.number = 40;
  const int64_t next_frame = m.host_time(pc::frame_start_ns(41));
  EXPECT_EQ(frontends::rest_until(m, still, false, next_frame),
            next_frame + pc::Clock::LONGEST_STILL);
  pc::Frame blinking = still;
  blinking.cells[0].attribute = 0x8F;
  blinking.blink_enabled = false;  // bit 7 is a bright background then
  EXPECT_EQ(frontends::rest_until(m, blinking, false, next_frame),
            next_frame + pc::Clock::LONGEST_STILL);
  // A front-end that is late (its next frame is past the change) still
  // sleeps to its next frame; one far behind sleeps no more than a still
  // sleep past its next frame.
  const int64_t late = next_frame + 3'000'000'000;
  EXPECT_EQ(frontends::rest_until(m, still, true, late), late);
  const int64_t early = next_frame - 5'000'000'000;
  EXPECT_EQ(frontends::rest_until(m, still, true, early), early + pc::Clock::LONGEST_STILL);
}

}  // namespace
