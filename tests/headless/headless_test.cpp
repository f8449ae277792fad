/*
 * Drives the headless front-end from both ends: script text goes through the parser, and small
 * programs run on the emulated PC with their result, frames, screen and memory examined
 * afterwards. The script tests pin the wording of each refusal and the frame each accepted action
 * falls on. The clock test checks that frame numbers and times convert into each other, up to the
 * point where counting stops. The remaining tests pass a lambda or function as the program and
 * check how the run ended and what it left behind.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/pc/test_support.h"
#include "tests/support/run.h"

namespace {

using pc::Machine;

// The text is a std::string, not a C string, because one case holds a NUL byte that would
// otherwise end it early, and another is 50 million characters long.
struct ScriptFault {
  std::string text;
  std::string error;
};

TEST(Script, RefusesWhatItCannotRead) {
  const std::string range = "(0 to 10000000)";
  // A tap takes one frame and a wait takes its count, so "at 10000000 tap A" and "at 9999999 wait
  // 2" both end at 10000001, one past the bound. The first hold of 10000000 lands exactly on the
  // bound and passes; the second is refused. Some literals are split after a hex escape because
  // letters a to f and digits that follow would be read as part of it.
  const ScriptFault faults[] = {
      {"press", "line 1: press needs a key"},
      {"at 3\nhold Esc", "line 2: hold needs a key and a frame count (1 to 10000000)"},
      {"hold Esc 0", "line 1: hold needs a key and a frame count (1 to 10000000), not '0'"},
      {"tap Escape", "line 1: no key called 'Escape'"},
      {"wait -4", "line 1: wait needs a frame count " + range + ", not '-4'"},
      {"at +60 tap A", "line 1: at needs a frame number " + range + ", not '+60'"},
      {"at  0x10", "line 1: at needs a frame number " + range + ", not '0x10'"},
      {"at", "line 1: at needs a frame number " + range},
      {"byte 1FF", "line 1: byte needs a hex byte, not '1FF'"},
      {"byte -1", "line 1: byte needs a hex byte, not '-1'"},
      {"# fine\njump 4", "line 2: unknown command 'jump'"},
      // Time runs forward only.
      {"at 60 tap A\nat 50 tap B",
       "line 2: at 50 goes back in time: the script is at frame 61 already"},
      // Frames have a bound, far below where the clock would overflow.
      {"at 9223372036854775807 tap A",
       "line 1: at needs a frame number " + range + ", not '9223372036854775807'"},
      {"at 2000000000000", "line 1: at needs a frame number " + range + ", not '2000000000000'"},
      {"at 10000001", "line 1: at needs a frame number " + range + ", not '10000001'"},
      {"at 10000000 tap A", "line 1: tap A goes past frame 10000000, the last a script can reach"},
      {"at 9999999 wait 2", "line 1: wait 2 goes past frame 10000000, the last a script can reach"},
      {"hold Down 10000000 hold Up 10000000",
       "line 1: hold Up 10000000 goes past frame 10000000, the last a script can reach"},
      // What a message repeats cannot drive the terminal it is shown on,
      // nor fill it.
      {"tap \x1b]0;pwned\x07\x1b[31m", "line 1: no key called '\\x1B]0;pwned\\x07\\x1B[31m'"},
      {"tap " + std::string(50'000'000, 'A'),
       "line 1: no key called '" + std::string(24, 'A') + "...'"},
      {std::string("tap A\0B", 7), "line 1: no key called 'A\\x00B'"},
      {"jump\xC2\x9B"
       "31m",
       "line 1: unknown command 'jump\\xC2\\x9B31m'"},
      {"Grüße", "line 1: unknown command 'Grüße'"},
      // A character that shows nothing, or turns the line around, is shown
      // as what it is: a byte order mark past the start reads like "at".
      {"at 60\n\xEF\xBB\xBF"
       "at 70",
       "line 2: unknown command '\\uFEFFat'"},
      {"tap A\xE2\x80\xAE", "line 1: no key called 'A\\u202E'"},
      {"tap \xE2\x80\x8BQ", "line 1: no key called '\\u200BQ'"},
      {"tap Q\xF3\xA0\x80\x81", "line 1: no key called 'Q\\U000E0001'"},
      {"at 00000000010000001",
       "line 1: at needs a frame number " + range + ", not '00000000010000001'"},
  };
  for (const ScriptFault& f : faults) {
    std::vector<headless::ScriptAction> actions;
    std::string error;
    // Only the first 40 bytes label a failure, since one script is far too long to print.
    EXPECT_FALSE(headless::parse_script(f.text, actions, error)) << f.text.substr(0, 40);
    EXPECT_EQ(error, f.error);
  }
}

TEST(Script, ReachesItsLastFrameAndAtMayRepeatTheFrameItIsAt) {
  std::vector<headless::ScriptAction> a;
  std::string error;
  ASSERT_TRUE(headless::parse_script("at 9999999 tap A at 10000000 at 10000000 press B", a, error))
      << error;
  // A tap gives two actions, down and up, a press gives one, and "at" gives none. The tap goes
  // down at 9999999 and up at 10000000, where B is then pressed.
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].frame, 10000000);
  EXPECT_EQ(a[2].frame, 10000000);
  // Leading zeros are taken, as --frame takes them.
  std::vector<headless::ScriptAction> zeros;
  ASSERT_TRUE(
      headless::parse_script("at 0000000060 tap A wait 0000000000000000002 tap B", zeros, error))
      << error;
  // The first tap goes down at 60 and up at 61; waiting 2 frames puts the second at 63.
  ASSERT_EQ(zeros.size(), 4u);
  EXPECT_EQ(zeros[0].frame, 60);
  EXPECT_EQ(zeros[2].frame, 63);
}

// The clock counts frames far past any a script can reach: each frame starts
// after the one before, and a frame's time gives its number back. At the end
// of its range (some 290 years) it stops counting instead of wrapping round.
TEST(Clock, FramesFarPastTheScriptsBoundKeepTheirOrder) {
  // This lies below the last frame the clock can count, while the 2'000'000'000'000 used further
  // down lies beyond it.
  const int64_t far = 600'000'000'000;
  for (const int64_t frame : {int64_t{0}, int64_t{1}, headless::MAX_SCRIPT_FRAME, far}) {
    const int64_t start = pc::frame_start_ns(frame);
    EXPECT_LT(start, pc::frame_start_ns(frame + 1)) << frame;
    EXPECT_EQ(pc::frame_at_ns(start), frame) << frame;
    EXPECT_EQ(pc::frame_at_ns(headless::script_time_ns(frame)), frame) << frame;
  }
  const int64_t last = pc::frame_at_ns(INT64_MAX);
  EXPECT_GT(last, far);
  for (const int64_t frame : {last, int64_t{2'000'000'000'000}, INT64_MAX}) {
    // A start that had wrapped round would be negative and fail here; one held at the end of the
    // range stays above and maps back to the last frame.
    EXPECT_GT(pc::frame_start_ns(frame), pc::frame_start_ns(far)) << frame;
    EXPECT_EQ(pc::frame_at_ns(pc::frame_start_ns(frame)), last) << frame;
  }
}

TEST(Headless, AScriptThatEndsWhileTheProgramWaitsStopsTheRunAndNamesTheFrame) {
  const auto r = test_run::run_ending(Machine::Outcome::ScriptEnded, "at 5 tap A", [] {
    while (read_scan_code() != 0x1E) {
    }
    while (read_scan_code() != 0x01) {  // Esc never comes
    }
  });
  EXPECT_EQ(r.result.message, "the key script ended at frame " + std::to_string(r.final.number) +
                                  " while the program waits for a key");
  // The tap at frame 5 comes up at frame 6, so the script cannot have ended sooner.
  EXPECT_GE(r.final.number, 6);
}

TEST(Headless, ABusyProgramWithNothingMoreToComeIsStoppedToo) {
  headless::HeadlessOptions options;
  // This program never asks for a key, so the stop used in the previous test cannot apply; the
  // limit of two seconds ends the run instead.
  options.idle_limit_ns = 2'000'000'000;
  const auto r = headless::run_headless(
      test_run::script("at 1 press Home"),
      [] {
        for (;;) write_text("busy");
      },
      options);
  test_run::expect_outcome(r.result, Machine::Outcome::ScriptEnded);
  EXPECT_NE(r.result.message.find("still running"), std::string::npos) << r.result.message;
}

TEST(Headless, AnExceptionFromTheRunIsAFaultOfThePC) {
  const auto r = test_run::run_ending(Machine::Outcome::Fault, "", [] {
    write_text("before");
    throw std::length_error("out of room");
  });
  EXPECT_EQ(r.result.message, "out of room");
  // Row 3 holds the command line that started the program, so its own output begins on row 4.
  EXPECT_EQ(headless::row_text(r.final, 4).substr(0, 6), "before") << "the screen it left";
}

// A frame loop that writes a dot a frame, for 40 frames.
void count_frames() {
  for (int i = 0; i < 40; ++i) {
    // Waiting before each dot spreads the 40 dots over at least 40 frames, which the next test
    // counts on.
    testing_pc::wait_retraces(1);
    write_text(".");
  }
}

TEST(Headless, KeepsOnlyTheFramesAskedForAndHandsOnEveryOne) {
  using Keep = headless::HeadlessOptions::Keep;
  headless::HeadlessOptions every;
  // The later runs are compared with this one by frame number and cells, so the same program must
  // give the same frames each time.
  const auto all = headless::run_headless({}, count_frames, every);
  test_run::expect_returned(all.result);
  ASSERT_GE(all.frames.size(), 40u);

  std::vector<int64_t> handed;
  headless::HeadlessOptions none;
  none.keep = Keep::None;
  none.on_frame = [&](const pc::Frame& f) { handed.push_back(f.number); };
  const auto kept_none = headless::run_headless({}, count_frames, none);
  test_run::expect_returned(kept_none.result);
  EXPECT_TRUE(kept_none.frames.empty());
  EXPECT_EQ(kept_none.final.cells, all.final.cells);
  ASSERT_EQ(handed.size(), all.frames.size()) << "the last one too";
  for (size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], all.frames[i].number);

  // The first, a middle and the last frame are tried; index 20 exists because at least 40 frames
  // were asserted above.
  for (const size_t at : {size_t{0}, size_t{20}, all.frames.size() - 1}) {
    headless::HeadlessOptions one;
    one.keep = Keep::One;
    one.keep_frame = all.frames[at].number;
    const auto kept_one = headless::run_headless({}, count_frames, one);
    test_run::expect_returned(kept_one.result);
    ASSERT_EQ(kept_one.frames.size(), 1u) << at;
    EXPECT_EQ(kept_one.frames[0].number, all.frames[at].number);
    EXPECT_EQ(kept_one.frames[0].cells, all.frames[at].cells) << at;
  }
}

// The BIOS data area as the run left it, from its first byte to its last,
// whatever the program wrote there last.
TEST(Headless, KeepsTheBiosDataAreaAsTheRunLeftIt) {
  const auto r = test_run::run([] {
    poke_byte(0x40, 0x00, 0x5A);
    // Written twice with different values, so that a copy taken before the program's last write
    // would show.
    poke_byte(0x40, 0x17, 0x00);
    poke_byte(0x40, 0x17, 0x43);
    poke_byte(0x40, 0xFF, 0xA5);
  });
  EXPECT_EQ(r.bios_data[0x00], 0x5A);
  EXPECT_EQ(r.bios_data[0x17], 0x43);
  EXPECT_EQ(r.bios_data[0xFF], 0xA5);
}

TEST(Headless, DumpsTheScreenThroughCodePage437) {
  const auto r = test_run::run([] {
    const Cell cells[4] = {{0x01, 0x07}, {0xB1, 0x4E}, {0xFD, 0x07}, {0xC4, 0x0F}};
    put_block(1, 1, 4, 1, cells);
  });
  // The length counts UTF-8 bytes, not cells: 3 + 3 + 2 + 3 = 11 for the four characters.
  EXPECT_EQ(headless::row_text(r.final, 1).substr(0, 11), "☺▒²─");
  // Each cell gives two hex digits, so four cells fill 8 characters.
  EXPECT_EQ(headless::screen_attributes(r.final).substr(0, 8), "074E070F");
  EXPECT_EQ(headless::row_text(r.final, 3).substr(0, 16), "C:\\MAGS>vantrel3");
}

}  // namespace
