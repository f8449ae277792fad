#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "tests/pc/test_support.h"

namespace {

using pc::Machine;

struct ScriptFault {
  const char* text;
  const char* error;
};

TEST(Script, RefusesWhatItCannotRead) {
  const ScriptFault faults[] = {
      {"press", "line 1: press needs a key"},
      {"at 3\nhold Esc", "line 2: hold needs a key and a frame count above 0"},
      {"hold Esc 0", "line 1: hold needs a key and a frame count above 0"},
      {"tap Escape", "line 1: no key called 'Escape'"},
      {"wait -4", "line 1: wait needs a frame count"},
      {"byte 1FF", "line 1: byte needs a hex byte"},
      {"# fine\njump 4", "line 2: unknown command 'jump'"},
  };
  for (const ScriptFault& f : faults) {
    std::vector<pc::ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(pc::parse_script(f.text, actions, error)) << f.text;
    EXPECT_EQ(error, f.error);
  }
}

TEST(Script, PlacesActionsOnFrames) {
  std::vector<pc::ScriptAction> a;
  std::string error;
  ASSERT_TRUE(pc::parse_script("at 10 hold down 5  wait 2 byte E0h # grey\n tap esc", a, error));
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0].frame, 10);
  EXPECT_EQ(a[0].kind, pc::ScriptAction::Press);
  EXPECT_EQ(a[0].key, (pc::Key{0x50, true}));
  EXPECT_EQ(a[1].frame, 15);
  EXPECT_EQ(a[1].kind, pc::ScriptAction::Release);
  EXPECT_EQ(a[2].frame, 17);
  EXPECT_EQ(a[2].kind, pc::ScriptAction::Byte);
  EXPECT_EQ(a[2].key.code, 0xE0);
  EXPECT_EQ(a[3].frame, 17);
  EXPECT_EQ(a[4].frame, 18);
}

TEST(Headless, AScriptThatEndsWhileTheProgramWaitsStopsTheRunAndNamesTheFrame) {
  const auto r = pc::run_headless(testing_pc::script("at 5 tap A"), [] {
    while (read_scan_code() != 0x1E) {
    }
    while (read_scan_code() != 0x01) {  // Esc never comes
    }
  });
  EXPECT_EQ(r.result.outcome, Machine::Outcome::ScriptEnded);
  EXPECT_EQ(r.result.message, "the key script ended at frame " + std::to_string(r.final.number) +
                                  " while the program waits for a key");
  EXPECT_GE(r.final.number, 6);
}

TEST(Headless, ABusyProgramWithNothingMoreToComeIsStoppedToo) {
  pc::HeadlessOptions options;
  options.idle_limit_ns = 2'000'000'000;
  const auto r = pc::run_headless(
      testing_pc::script("at 1 press Home"),
      [] {
        for (;;) write_text("busy");
      },
      options);
  EXPECT_EQ(r.result.outcome, Machine::Outcome::ScriptEnded);
  EXPECT_NE(r.result.message.find("still running"), std::string::npos) << r.result.message;
}

TEST(Headless, DumpsTheScreenThroughCodePage437) {
  const auto r = pc::run_headless({}, [] {
    const Cell cells[4] = {{0x01, 0x07}, {0xB1, 0x4E}, {0xFD, 0x07}, {0xC4, 0x0F}};
    put_block(1, 1, 4, 1, cells);
  });
  EXPECT_EQ(pc::row_text(r.final, 1).substr(0, 11), "☺▒²─");
  EXPECT_EQ(pc::screen_attributes(r.final).substr(0, 8), "074E070F");
  EXPECT_EQ(pc::row_text(r.final, 3).substr(0, 16), "C:\\MAGS>vantrel3");
}

}  // namespace
