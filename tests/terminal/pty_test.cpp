// vantrel3 on a pseudo-terminal whose other end is a made-up terminal of the
// capable kind (fake_terminal.h). What tmux cannot show: exact key
// releases, palette fades, and everything put back after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontends/headless/headless.h"
#include "show/show.h"
#include "tests/support/run.h"
#include "tests/terminal/fake_terminal.h"

namespace {

using pty_test::Clock;
using pty_test::FakeTerminal;
using pty_test::Kind;
using std::chrono::milliseconds;

// The screen the show leaves where the key script ends, the show waiting on,
// or where it returns.
pc::Frame headless_screen(const std::string& script,
                          pc::Machine::Outcome ends = pc::Machine::Outcome::ScriptEnded,
                          std::source_location where = std::source_location::current()) {
  return test_run::run_ending(
             ends, script,
             [] {
               program_startup();
               program_entry();
             },
             where)
      .final;
}

// The keyboard protocol's press and release of a key code.
std::string press(const std::string& code) {
  return "\x1b[" + code;
}
std::string tap(int code) {
  return "\x1b[" + std::to_string(code) + "u\x1b[" + std::to_string(code) + ";1:3u";
}

class CapableTerminal : public testing::TestWithParam<bool> {};

TEST_P(CapableTerminal, ExactKeysPaletteFadesAndAllPutBack) {
  FakeTerminal term(GetParam());
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  const auto shows = [&term](const pc::Frame& f) {
    return term.model().differences(f, terminal::ColorDepth::Direct, true).empty();
  };
  ASSERT_TRUE(term.run_until([&] { return shows(title); }))
      << term.model().differences(title, terminal::ColorDepth::Direct, true);
  EXPECT_EQ(term.keyboard_stack(), 1);
  EXPECT_TRUE(term.paste_mode());
  term.run_for(600);  // the fade-in is over

  term.send(tap(32));  // Space
  const pc::Frame document = headless_screen("wait 60 tap Space wait 400");
  ASSERT_TRUE(term.run_until([&] { return shows(document); }))
      << term.model().differences(document, terminal::ColorDepth::Direct, true);

  // Down held for 300 ms moves the window; once it is up, it stops at once.
  term.send(press("B"));
  term.run_for(300);
  term.send("\x1b[1;1:3B");
  term.run_for(100);
  EXPECT_FALSE(shows(document)) << "Down did not scroll";
  const int frames = term.frames_changed();
  term.run_for(300);
  EXPECT_EQ(term.frames_changed(), frames) << "the window went on after Down came up";

  for (int i = 0; i < 3; ++i) {
    term.send(tap(27));  // Esc
    term.run_for(1500);
  }
  const int status = term.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The end picture stays in colours of its own, the palette as it was.
  const pc::Frame end = headless_screen(
      "wait 60 tap Space wait 400 tap Esc wait 400 tap Esc "
      "wait 400 tap Esc wait 100",
      pc::Machine::Outcome::Returned);
  EXPECT_EQ(term.model().differences(end, terminal::ColorDepth::Direct, false), "");
  EXPECT_TRUE(term.palette_as_found());
  EXPECT_EQ(term.keyboard_stack(), 0);
  EXPECT_FALSE(term.paste_mode());
  EXPECT_EQ(term.cursor_style(), 2);
  EXPECT_TRUE(term.model().cursor_visible());
  EXPECT_EQ(term.model().cursor().row, 19);
  EXPECT_EQ(term.model().cursor().col, 0);
  // Every frame was one synchronized update.
  const std::string& out = term.output();
  size_t begins = 0, ends = 0;
  for (size_t i = 0; (i = out.find("\x1b[?2026h", i)) != std::string::npos; ++i) ++begins;
  for (size_t i = 0; (i = out.find("\x1b[?2026l", i)) != std::string::npos; ++i) ++ends;
  EXPECT_EQ(begins, ends);
  EXPECT_GT(begins, 100u);
}

INSTANTIATE_TEST_SUITE_P(PaletteReset, CapableTerminal, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "understood" : "ignored");
                         });

// Whether the palette is set in the show: only where a set reads back.
struct PaletteCase {
  const char* name;
  bool takes_sets;
  bool answers_once_all_is_done;
  bool palette;  // the show sets the 16, else draws in the cells' colours
};

class PaletteSets : public testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteSets, ReadBackBeforeTheFirstFrame) {
  const PaletteCase& c = GetParam();
  Kind kind;
  kind.takes_palette_sets = c.takes_sets;
  kind.answers_colours_late = c.answers_once_all_is_done;
  FakeTerminal term(kind);
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  ASSERT_TRUE(term.run_until([&] {
    return term.model().differences(title, terminal::ColorDepth::Direct, c.palette).empty();
  })) << term.model().differences(title, terminal::ColorDepth::Direct, c.palette);
  // The one colour tried and put back before the first frame; where it did
  // not read back, no more sets.
  const std::string& out = term.output();
  const size_t first_frame = out.find("\x1b[2J");
  const std::string set_of_1 = "\x1b]4;1;rgb:";
  size_t tried = 0;
  for (size_t i = 0; (i = out.find("\x1b]4;", i)) != std::string::npos; ++i) {
    if (i < first_frame && out.compare(i, set_of_1.size(), set_of_1) == 0) ++tried;
    // ESC ] 4 ; index ; rgb:...
    const size_t semi = out.find(';', i + 4);
    const bool set = semi != std::string::npos && out.compare(semi + 1, 4, "rgb:") == 0;
    if (!c.palette && set) {
      EXPECT_LT(i, first_frame) << "a palette set during the show";
    }
  }
  EXPECT_EQ(tried, 2u);
  term.run_for(600);
  for (int i = 0; i < 4; ++i) {
    term.send(tap(i == 0 ? 32 : 27));  // Space, then Esc
    term.run_for(1500);
  }
  const int status = term.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(term.palette_as_found());
}

INSTANTIATE_TEST_SUITE_P(Terminals, PaletteSets,
                         testing::Values(PaletteCase{"Taken", true, false, true},
                                         // konsole: answers, ignores sets.
                                         PaletteCase{"Ignored", false, false, false},
                                         // alacritty: answers once it has done all it was sent.
                                         PaletteCase{"AnsweredOnceAllIsDone", true, true, true}),
                         [](const testing::TestParamInfo<PaletteCase>& p) {
                           return std::string(p.param.name);
                         });

// Where terminfo says the terminal cannot move its cursor, or TERM names
// none, the show is refused in one line, before anything else is written.
struct RefusedCase {
  const char* name;
  const char* term;
  const char* says;
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, InOneLineWithExitStatus1) {
  Kind kind;
  kind.term = GetParam().term;
  FakeTerminal term(kind);
  ASSERT_NO_FATAL_FAILURE(term.start());
  const int status = term.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string& out = term.output();
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_NE(out.find(GetParam().says), std::string::npos) << out;
  EXPECT_NE(out.find("--window"), std::string::npos) << out;
  EXPECT_NE(out.find("--headless"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Terminfo, Refused,
    testing::Values(RefusedCase{"Dumb", "dumb", "(TERM=dumb) cannot move its cursor"},
                    RefusedCase{"Unset", nullptr, "TERM is not set"},
                    RefusedCase{"Empty", "", "TERM is not set"}),
    [](const testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

// A terminal whose entry has no colours (COLORTERM, handed down, does not
// give it any): said in one line first, then the show in its own colours,
// bright text in bold, and not a colour code sent.
TEST(WithoutColours, SaidOnceThenDrawnInTheTerminalsOwn) {
  Kind kind;
  kind.term = "vt220";
  FakeTerminal term(kind);
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  ASSERT_TRUE(term.run_until([&] {
    return term.model().differences(title, terminal::ColorDepth::None, false).empty();
  })) << term.model().differences(title, terminal::ColorDepth::None, false);
  const std::string& out = term.output();
  const std::string said = "vantrel3: this terminal (TERM=vt220) has no colours";
  EXPECT_EQ(out.compare(0, said.size(), said), 0) << out.substr(0, 200);
  EXPECT_EQ(out.find("\x1b"), out.find("\n") + 1);
  for (size_t i = 0; (i = out.find("\x1b[", i)) != std::string::npos; ++i) {
    size_t end = i + 2;
    while (end < out.size() && (out[end] < 0x40 || out[end] > 0x7e)) ++end;
    if (end >= out.size() || out[end] != 'm') continue;
    // SGR: 0, 1 and 7 only.
    std::string params = out.substr(i + 2, end - i - 2) + ";";
    for (size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
      const std::string n = params.substr(p, q - p);
      EXPECT_TRUE(n.empty() || n == "0" || n == "1" || n == "7") << "SGR " << params;
    }
  }
  EXPECT_EQ(out.find("\x1b]4;1;rgb:"), std::string::npos) << "a palette set";
}

// The document's first page, once the drop-in and the rewind are over.
const char kFirstPage[] = "wait 60 tap Space wait 400";

// Rows 0-19 of `after` moved up by one from `page`: row 19 from `two_on`
// (two rows on), the footer as at `page` (the bar has not grown).
pc::Frame one_row_on(const pc::Frame& page, const pc::Frame& two_on) {
  pc::Frame f = page;
  std::copy(&page.cell(0, 1), &page.cell(0, 20), &f.cell(0, 0));
  std::copy(&two_on.cell(0, 18), &two_on.cell(0, 19), &f.cell(0, 19));
  return f;
}

bool raw_mode(int master) {
  termios t{};
  tcgetattr(master, &t);
  return (t.c_lflag & (ICANON | ECHO)) == 0;
}

struct FirstFrameCase {
  const char* name;
  Kind kind;
};

class FirstFrame : public testing::TestWithParam<FirstFrameCase> {};

// The questions end with the device attributes, and the first frame comes
// after them however the terminal answers (how soon is a figure of
// tests/bench/terminal/first_frame.cpp).
TEST_P(FirstFrame, ComesAfterTheQuestions) {
  FakeTerminal term(GetParam().kind);
  ASSERT_NO_FATAL_FAILURE(term.start());
  ASSERT_TRUE(
      term.run_until([&] { return term.output().find("\x1b[2J") != std::string::npos; }, 5'000));
  const std::string before = term.output().substr(0, term.output().find("\x1b[2J"));
  const size_t asked = before.find("\x1b[c");
  ASSERT_NE(asked, std::string::npos) << "no device attributes asked before the first frame";
  // The keyboard protocol, modes, a colour, the cursor style: all asked
  // before the device attributes, whose answer ends the wait.
  for (const char* question : {"\x1b[?u", "$p", ";?\x1b\\", "\x1bP$q"}) {
    EXPECT_LT(before.find(question), asked)
        << "not asked before the device attributes: " << question;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FirstFrame,
    testing::Values(FirstFrameCase{"All", Kind{}},
                    FirstFrameCase{"OnlyTheDeviceAttributes", Kind{true, false, true, false}},
                    FirstFrameCase{"Nothing", Kind{true, false, false, false}}),
    [](const testing::TestParamInfo<FirstFrameCase>& p) { return std::string(p.param.name); });

TEST(ScrolledFrames, MoveTheRowsWithTheScrollRegion) {
  FakeTerminal term(true);
  ASSERT_NO_FATAL_FAILURE(term.start());
  term.run_for(1500);
  term.send(tap(32));
  const pc::Frame page = headless_screen(kFirstPage);
  ASSERT_TRUE(term.run_until(
      [&] { return term.model().differences(page, terminal::ColorDepth::Direct, true).empty(); }));
  term.run_for(200);
  const size_t before = term.output().size();
  const int frames = term.frames_changed();
  term.send(press("B"));
  term.run_for(400);
  term.send("\x1b[1;1:3B");
  term.run_for(200);
  const std::string held = term.output().substr(before);
  const int scrolled = term.frames_changed() - frames;
  ASSERT_GT(scrolled, 20);
  EXPECT_NE(held.find("\x1b[1;20r"), std::string::npos) << "no scroll region set";
  // A row's worth of cells and the bar, not the window's 20 rows.
  EXPECT_LT(held.size() / static_cast<size_t>(scrolled), 400u);
}

// Where the terminal tells no releases, a press without repeats is one row
// and PgDn one page.
TEST(WithoutReleases, ATapMovesOneRowAndPgDnOnePage) {
  FakeTerminal term(Kind{true, false, true, true});
  ASSERT_NO_FATAL_FAILURE(term.start());
  term.run_for(1500);
  term.send(" ");
  const pc::Frame page = headless_screen(kFirstPage);
  const auto shows = [&term](const pc::Frame& f) {
    return term.model().differences(f, terminal::ColorDepth::Direct, true).empty();
  };
  ASSERT_TRUE(term.run_until([&] { return shows(page); }));
  term.run_for(200);
  const std::string next_page = std::string(kFirstPage) + " tap PgDn wait 60";
  term.send("\x1b[6~");
  term.run_for(800);
  const pc::Frame page_on = headless_screen(next_page);
  EXPECT_EQ(term.model().differences(page_on, terminal::ColorDepth::Direct, true), "");

  const pc::Frame one_on = one_row_on(page_on, headless_screen(next_page + " hold Down 1 wait 30"));
  term.send("\x1b[B");
  term.run_for(600);
  EXPECT_EQ(term.model().differences(one_on, terminal::ColorDepth::Direct, true), "");

  // Each stroke is one row wherever in its frame it comes; an x between
  // them keeps each a stroke of its own, not a repeat.
  constexpr int STROKES = 12;
  for (int i = 0; i < STROKES; ++i) {
    term.send("x\x1b[B");
    term.run_for(45);
  }
  term.run_for(600);
  // How many rows on from one_on: hold Down N moves N + 1 from page_on.
  const auto moved = [&] {
    for (int rows = 1; rows <= 2 * STROKES; ++rows) {
      const pc::Frame f =
          headless_screen(next_page + " hold Down " + std::to_string(rows) + " wait 30");
      if (term.model().differences(f, terminal::ColorDepth::Direct, true).empty()) return rows;
    }
    return -1;  // none of those
  };
  EXPECT_EQ(moved(), STROKES);
}

// Made smaller than the PC's screen in the middle of the show, the terminal
// is told so; the PC stands still and takes no keys. Large enough again,
// the show goes on from the same frame, without catching up.
TEST(TooSmall, ThePCStandsStillAndTakesNoKeys) {
  char log_path[] = "/tmp/vantrel-pty-XXXXXX";
  const int log_fd = mkstemp(log_path);
  ASSERT_GE(log_fd, 0);
  close(log_fd);
  Kind kind{true, false, true, true};  // no releases: Esc is a lone ESC
  kind.present_log = log_path;
  FakeTerminal term(kind);
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  const auto shows = [&term](const pc::Frame& f) {
    return term.model().differences(f, terminal::ColorDepth::Direct, true).empty();
  };
  ASSERT_TRUE(term.run_until([&] { return shows(title); }));
  term.run_for(600);

  // Made small as the title fades out, before document 1 has dropped in.
  const int before = term.frames_changed();
  term.send(" ");
  ASSERT_TRUE(term.run_until([&] { return term.frames_changed() > before; }, 5'000));
  ASSERT_NO_FATAL_FAILURE(term.resize(70, 20));
  ASSERT_TRUE(term.run_until(
      [&] { return term.output().find("this one is 70x20") != std::string::npos; }, 5'000));
  const int frames = term.frames_changed();
  // Long enough for the drop-in to be over, were the PC running; then keys
  // that would end the document and move it.
  term.run_for(2500);
  term.send("\x1b");
  term.run_for(300);
  term.send("\x1b[B\x1b[B\x1b");
  term.run_for(500);
  EXPECT_EQ(term.frames_changed(), frames) << "frames went out while too small";

  ASSERT_NO_FATAL_FAILURE(term.resize(80, 25));
  const int restored = term.frames_changed();
  const pc::Frame page = headless_screen(kFirstPage);
  ASSERT_TRUE(term.run_until([&] { return shows(page); }, 5'000))
      << term.model().differences(page, terminal::ColorDepth::Direct, true);
  // What was left of the fade and the drop-in came after.
  EXPECT_GT(term.frames_changed() - restored, 10);
  term.run_for(500);
  EXPECT_EQ(term.model().differences(page, terminal::ColorDepth::Direct, true), "")
      << "a key typed while too small moved the show";
  // And it takes keys again: Down moves one row.
  term.send("\x1b[B");
  const pc::Frame one_on =
      one_row_on(page, headless_screen(std::string(kFirstPage) + " hold Down 1 wait 30"));
  EXPECT_TRUE(term.run_until([&] { return shows(one_on); }, 5'000))
      << term.model().differences(one_on, terminal::ColorDepth::Direct, true);
  kill(term.pid(), SIGTERM);
  term.wait_exit();

  // The record: after the stand-still, the next frame, and from there on
  // 70 a second, not the time lost played fast.
  std::vector<std::pair<int64_t, double>> presented;  // frame, host seconds
  if (FILE* f = std::fopen(log_path, "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
      long long n = 0, host = 0;
      if (line[0] != '#' && std::sscanf(line, "%lld %lld", &n, &host) == 2) {
        presented.emplace_back(n, static_cast<double>(host) / 1e9);
      }
    }
    std::fclose(f);
  }
  unlink(log_path);
  size_t gap = 0;
  for (size_t i = 1; i < presented.size(); ++i) {
    if (presented[i].second - presented[i - 1].second > 3.0) gap = i;
  }
  ASSERT_GT(gap, 0u) << "no stand-still in the record";
  EXPECT_LE(presented[gap].first - presented[gap - 1].first, 2);
  int64_t soon = presented[gap].first;
  for (size_t i = gap; i < presented.size(); ++i) {
    if (presented[i].second - presented[gap].second <= 0.15) soon = presented[i].first;
  }
  // 0.15 s is 10.5 frames; catching up on a quarter of a second would add 17.
  EXPECT_LE(soon - presented[gap].first, 16);
}

// A key held down as the terminal is made too small is up once it is large
// again: its release came while the show took no keys.
TEST(TooSmall, AKeyHeldIsReleased) {
  FakeTerminal term(Kind{});
  ASSERT_NO_FATAL_FAILURE(term.start());
  const auto shows = [&term](const pc::Frame& f) {
    return term.model().differences(f, terminal::ColorDepth::Direct, true).empty();
  };
  const pc::Frame title = headless_screen("wait 60");
  ASSERT_TRUE(term.run_until([&] { return shows(title); }));
  term.run_for(600);  // the fade-in is over
  term.send(tap(32));
  const pc::Frame page = headless_screen(kFirstPage);
  ASSERT_TRUE(term.run_until([&] { return shows(page); }))
      << term.model().differences(page, terminal::ColorDepth::Direct, true);
  term.run_for(200);
  term.send(press("B"));
  term.run_for(150);
  ASSERT_NO_FATAL_FAILURE(term.resize(70, 20));
  ASSERT_TRUE(term.run_until(
      [&] { return term.output().find("this one is 70x20") != std::string::npos; }, 5'000));
  term.send("\x1b[1;1:3B");
  term.run_for(300);
  ASSERT_NO_FATAL_FAILURE(term.resize(80, 25));
  term.run_for(600);
  const int frames = term.frames_changed();
  term.run_for(600);
  EXPECT_EQ(term.frames_changed(), frames) << "Down stayed down";
  kill(term.pid(), SIGTERM);
  term.wait_exit();
}

// Keys coming in fast, even ignored ones, leave the show alone: a page
// still takes its 20 frames and ends where it ends without them. Whether
// they slow its clock is a figure of tests/bench/terminal/input_clock.cpp.
TEST(Clock, KeysComingInDoNotHoldUpAPage) {
  FakeTerminal term(Kind{true, false, true, true});
  ASSERT_NO_FATAL_FAILURE(term.start());
  term.run_for(1500);
  term.send(" ");
  const pc::Frame page = headless_screen(kFirstPage);
  ASSERT_TRUE(term.run_until(
      [&] { return term.model().differences(page, terminal::ColorDepth::Direct, true).empty(); }));
  term.run_for(300);
  const size_t before = term.frame_times().size();
  term.send("\x1b[6~");
  const auto end = Clock::now() + milliseconds(800);
  while (Clock::now() < end) {
    term.send("x");
    term.run_for(15);
  }
  EXPECT_GE(term.frame_times().size(), before + 20);
  const pc::Frame next = headless_screen(std::string(kFirstPage) + " tap PgDn wait 60");
  EXPECT_TRUE(term.run_until(
      [&] { return term.model().differences(next, terminal::ColorDepth::Direct, true).empty(); },
      5'000))
      << term.model().differences(next, terminal::ColorDepth::Direct, true);
}

// Stopped, the terminal is as it was found; continued, the show takes it
// again, draws all afresh and goes on.
TEST(Suspend, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Kind job;
  job.as_a_job = true;
  FakeTerminal term(job);
  ASSERT_NO_FATAL_FAILURE(term.start());
  ASSERT_TRUE(term.cooked_at_start());
  const pc::Frame title = headless_screen("wait 60");
  const auto shows = [&term](const pc::Frame& f) {
    return term.model().differences(f, terminal::ColorDepth::Direct, true).empty();
  };
  ASSERT_TRUE(term.run_until([&] { return shows(title); }));
  term.run_for(600);
  ASSERT_TRUE(raw_mode(term.master()));

  kill(term.pid(), SIGTSTP);
  ASSERT_TRUE(term.wait_stopped(3'000)) << "the program did not stop";
  term.run_for(100);
  EXPECT_FALSE(raw_mode(term.master()));
  EXPECT_TRUE(term.model().cursor_visible());
  // The prompt's row, below the picture, in the terminal's own colours.
  EXPECT_EQ(term.model().cursor().row, pc::SCREEN_ROWS - 1);
  for (int c = 0; c < pc::SCREEN_COLUMNS; ++c) {
    EXPECT_TRUE(term.model().own_colours(pc::SCREEN_ROWS - 1, c)) << "column " << c + 1;
  }
  EXPECT_EQ(term.keyboard_stack(), 0);
  EXPECT_FALSE(term.paste_mode());
  EXPECT_TRUE(term.palette_as_found());

  // The shell writes meanwhile; the show's screen must come back whole.
  term.model().write("\x1b[H\x1b[2J$ fg\r\n");
  kill(term.pid(), SIGCONT);
  EXPECT_TRUE(term.run_until([&] { return shows(title); }, 3'000))
      << term.model().differences(title, terminal::ColorDepth::Direct, true);
  EXPECT_TRUE(raw_mode(term.master()));
  EXPECT_EQ(term.keyboard_stack(), 1);
  EXPECT_FALSE(term.model().cursor_visible());

  term.send(tap(32));
  const pc::Frame page = headless_screen(kFirstPage);
  EXPECT_TRUE(term.run_until([&] { return shows(page); }, 5'000));

  // Ctrl+Z from the keyboard stops it the same way; Ctrl+C is a key.
  term.send("\x03");
  term.run_for(300);
  EXPECT_TRUE(raw_mode(term.master())) << "Ctrl+C stopped the show";
  term.send("\x1a");
  ASSERT_TRUE(term.wait_stopped(3'000)) << "Ctrl+Z did not stop the program";
  term.run_for(100);
  EXPECT_FALSE(raw_mode(term.master()));
  kill(term.pid(), SIGCONT);
  EXPECT_TRUE(term.run_until([&] { return shows(page); }, 3'000));
  EXPECT_TRUE(raw_mode(term.master()));
  for (int i = 0; i < 3; ++i) {
    term.send(tap(27));
    term.run_for(1500);
  }
  const int status = term.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(raw_mode(term.master()));
}

// A terminal that stopped reading holds the show's output; an ending
// signal still ends the program within a short bound, whatever it waits
// for, with the status of that signal (128 + N in the shell).
struct EndingCase {
  const char* name;
  int sig;
  enum { Drawing, TooSmall, Stopping, Twice } when;
};

class EndingSignal : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingSignal, EndsTheShowWhileTheTerminalDoesNotRead) {
  const EndingCase& c = GetParam();
  Kind job;
  job.as_a_job = true;
  FakeTerminal term(job);
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  ASSERT_TRUE(term.run_until(
      [&] { return term.model().differences(title, terminal::ColorDepth::Direct, true).empty(); }));
  term.run_for(600);
  // The fade out and the drop-in: frames the terminal does not take.
  term.send(tap(32));
  ASSERT_TRUE(term.fill_up()) << "the show's output never filled the terminal";
  if (c.when == EndingCase::TooSmall) {
    ASSERT_NO_FATAL_FAILURE(term.resize(60, 20));
    std::this_thread::sleep_for(milliseconds(300));
  }
  if (c.when == EndingCase::Stopping) {
    // Ctrl+Z: the signal comes while the terminal is being given back.
    kill(term.pid(), SIGTSTP);
    std::this_thread::sleep_for(milliseconds(100));
  }
  kill(term.pid(), c.sig);
  if (c.when == EndingCase::Twice) {
    std::this_thread::sleep_for(milliseconds(50));
    kill(term.pid(), c.sig);
  }
  int status = 0;
  // A bound for liveness only: the give-back is bounded far below it.
  const long took = term.wait_exit_unread(6'000, status);
  ASSERT_GE(took, 0) << "still running 6 s after " << strsignal(c.sig);
  std::printf("gone %ld ms after the signal\n", took);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig);
}

INSTANTIATE_TEST_SUITE_P(
    Blocked, EndingSignal,
    testing::Values(EndingCase{"HupWhileDrawing", SIGHUP, EndingCase::Drawing},
                    EndingCase{"TermWhileDrawing", SIGTERM, EndingCase::Drawing},
                    EndingCase{"TermWhileTooSmall", SIGTERM, EndingCase::TooSmall},
                    EndingCase{"HupWhileStopping", SIGHUP, EndingCase::Stopping},
                    EndingCase{"TermTwice", SIGTERM, EndingCase::Twice}),
    [](const testing::TestParamInfo<EndingCase>& p) { return std::string(p.param.name); });

// The notice of a terminal too small, in as many lines as its width needs,
// none of them reaching the last column.
class Notice : public testing::TestWithParam<int> {};

TEST_P(Notice, FitsTheWidthClearOfTheLastColumn) {
  const int columns = GetParam();
  FakeTerminal term(Kind{true, false, true, true});
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  ASSERT_TRUE(term.run_until(
      [&] { return term.model().differences(title, terminal::ColorDepth::Direct, true).empty(); }));
  ASSERT_NO_FATAL_FAILURE(term.resize(columns, 20));
  const std::string said = "vantrel3 needs a terminal of 80x25; this one is " +
                           std::to_string(columns) + "x20. The show waits.";
  std::string shown;
  const auto read_back = [&] {
    shown.clear();
    for (int r = 0; r < term.model().rows(); ++r) {
      const std::string line = term.model().row_text(r);
      if (line.empty()) continue;
      if (!shown.empty()) shown += ' ';
      shown += line;
    }
    return shown == said;
  };
  ASSERT_TRUE(term.run_until(read_back, 5'000)) << "shown: " << shown;
  for (int r = 0; r < term.model().rows(); ++r) {
    const std::string line = term.model().row_text(r);
    EXPECT_LT(static_cast<int>(line.size()), columns) << "row " << r + 1 << ": " << line;
    EXPECT_TRUE(line.empty() || line.front() != ' ') << "row " << r + 1 << ": " << line;
  }
  kill(term.pid(), SIGTERM);
  term.wait_exit();
}

// 35 and 70: a line of the notice as long as the terminal is wide.
INSTANTIATE_TEST_SUITE_P(Widths, Notice, testing::Values(30, 35, 60, 70, 79));

// The cells outside the PC's screen that are not in the terminal's own
// colours, the first few of them as (row,column).
std::string coloured_outside(const vt_test::Model& m) {
  std::string coloured;
  for (int r = 0; r < m.rows(); ++r) {
    for (int c = 0; c < m.cols(); ++c) {
      if ((r < pc::SCREEN_ROWS && c < pc::SCREEN_COLUMNS) || m.own_colours(r, c)) continue;
      if (coloured.size() < 200) {
        coloured += "(" + std::to_string(r + 1) + "," + std::to_string(c + 1) + ") ";
      }
    }
  }
  return coloured;
}

// In a terminal larger than the PC's screen, once the program has
// returned, all outside its 80x25 cells is in the terminal's own colours:
// the shell's prompt and what follows in them.
TEST(LargerTerminal, OutsideThePictureTheTerminalsOwnColoursAfterTheReturn) {
  Kind kind{true, false, true, true};
  kind.columns = 120;
  kind.rows = 40;
  FakeTerminal term(kind);
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  ASSERT_TRUE(term.run_until(
      [&] { return term.model().differences(title, terminal::ColorDepth::Direct, true).empty(); }));
  term.run_for(600);
  for (int i = 0; i < 4; ++i) {
    term.send(i == 0 ? " " : "\x1b");
    term.run_for(1500);
  }
  const int status = term.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const pc::Frame end = headless_screen(
      "wait 60 tap Space wait 400 tap Esc wait 400 tap Esc "
      "wait 400 tap Esc wait 100",
      pc::Machine::Outcome::Returned);
  EXPECT_EQ(term.model().differences(end, terminal::ColorDepth::Direct, false), "");
  EXPECT_EQ(coloured_outside(term.model()), "")
      << "cells outside the picture not in the terminal's colours";
  // The prompt comes where the program left its cursor.
  EXPECT_EQ(term.model().cursor().row, 19);
  EXPECT_EQ(term.model().cursor().col, 0);
}

// Stopped by Ctrl+Z in a larger terminal, the same for the shell's while.
TEST(LargerTerminal, OutsideThePictureTheTerminalsOwnColoursWhileStopped) {
  Kind kind;
  kind.as_a_job = true;
  kind.columns = 120;
  kind.rows = 40;
  FakeTerminal term(kind);
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  ASSERT_TRUE(term.run_until(
      [&] { return term.model().differences(title, terminal::ColorDepth::Direct, true).empty(); }));
  term.run_for(600);
  kill(term.pid(), SIGTSTP);
  ASSERT_TRUE(term.wait_stopped(3'000)) << "the program did not stop";
  term.run_for(100);
  EXPECT_EQ(coloured_outside(term.model()), "")
      << "cells outside the picture not in the terminal's colours";
  kill(term.pid(), SIGCONT);
  kill(term.pid(), SIGTERM);
  term.wait_exit();
}

// A terminal whose name cannot be found (a chroot with a devpts of its own,
// a container hiding the host's): the show opens it all the same, as the
// controlling terminal (/proc/self/fd out of sight too) or, without one or
// where that is another terminal, through its descriptor.
struct NamelessCase {
  const char* name;
  bool controlling;
  bool other_controlling = false;  // a controlling terminal, but another one
};

class Nameless : public testing::TestWithParam<NamelessCase> {};

TEST_P(Nameless, TheShowRunsAndEnds) {
  Kind kind{true, false, true, true};
  kind.nameless = true;
  kind.no_controlling_terminal = !GetParam().controlling && !GetParam().other_controlling;
  kind.no_proc = GetParam().controlling;
  kind.other_controlling_terminal = GetParam().other_controlling;
  FakeTerminal term(kind);
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  ASSERT_TRUE(term.run_until([&] {
    return term.ended() ||
           term.model().differences(title, terminal::ColorDepth::Direct, true).empty();
  })) << term.model().differences(title, terminal::ColorDepth::Direct, true);
  ASSERT_FALSE(term.ended()) << term.output();
  term.run_for(600);
  for (int i = 0; i < 4; ++i) {
    term.send(i == 0 ? " " : "\x1b");
    term.run_for(1500);
  }
  const int status = term.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << term.output().substr(0, 300);
  EXPECT_FALSE(raw_mode(term.master()));
}

INSTANTIATE_TEST_SUITE_P(Pts, Nameless,
                         testing::Values(NamelessCase{"ControllingTerminal", true},
                                         NamelessCase{"NoControllingTerminal", false},
                                         NamelessCase{"AnotherControllingTerminal", false, true}),
                         [](const testing::TestParamInfo<NamelessCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
