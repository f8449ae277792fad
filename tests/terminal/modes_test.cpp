// What the show takes of a terminal's modes and gives back, from what the
// terminal answered, in the bytes the terminal gets.
#include "frontends/terminal/modes.h"

#include <gtest/gtest.h>

#include <string>

#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/questions.h"

namespace {

using terminal::ModeState;

struct ModesCase {
  const char* name;
  std::string answers;  // what the terminal said
  std::string take;
  std::string give_back;
};
void PrintTo(const ModesCase& c, std::ostream* os) {
  *os << c.name;
}

class Modes : public testing::TestWithParam<ModesCase> {};

TEST_P(Modes, AreTakenAndGivenBackAsTheTerminalHadThem) {
  const ModesCase& c = GetParam();
  terminal::InputDecoder decoder;
  std::vector<terminal::Event> events;
  decoder.feed(c.answers + "\x1b[?62c", 0, events);
  terminal::Answers found;
  for (const terminal::Event& e : events) found.take(e);
  ASSERT_TRUE(found.answered);
  EXPECT_EQ(terminal::take_modes(found.modes), c.take);
  EXPECT_EQ(terminal::give_back_modes(found.modes), c.give_back);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, Modes,
    testing::Values(
        // Nothing known: the cursor hidden, pastes bracketed; then the
        // cursor shown and pastes as they were by default.
        ModesCase{"nothing_answered", "", "\x1b[?25l\x1b[?2004h", "\x1b[?2004l\x1b[?25h"},
        // The keyboard protocol only where it answered, popped last.
        ModesCase{"keyboard_protocol", "\x1b[?0u", "\x1b[>11u\x1b[?25l\x1b[?2004h",
                  "\x1b[?2004l\x1b[?25h\x1b[<u"},
        // Bracketed paste already on: left alone both ways.
        ModesCase{"paste_already_on", "\x1b[?2004;1$y", "\x1b[?25l", "\x1b[?25h"},
        ModesCase{"paste_always_off", "\x1b[?2004;4$y", "\x1b[?25l\x1b[?2004h",
                  "\x1b[?2004l\x1b[?25h"},
        // A hidden cursor stays hidden afterwards; the renderer shows and
        // hides it meanwhile, so it is given back all the same.
        ModesCase{"cursor_was_hidden", "\x1b[?25;2$y\x1b[?2004;1$y", "\x1b[?25l", "\x1b[?25l"},
        ModesCase{"cursor_was_shown", "\x1b[?25;1$y", "\x1b[?25l\x1b[?2004h",
                  "\x1b[?2004l\x1b[?25h"},
        // Synchronized output is asked only.
        ModesCase{"synchronized_output", "\x1b[?2026;2$y", "\x1b[?25l\x1b[?2004h",
                  "\x1b[?2004l\x1b[?25h"}));

TEST(Modes, AreAskedEachOnceBeforeTheDeviceAttributes) {
  const std::string q = terminal::questions(false);
  for (const char* ask : {"\x1b[?u", "\x1b[?2026$p", "\x1b[?25$p", "\x1b[?2004$p"}) {
    EXPECT_EQ(q.find(ask), q.rfind(ask)) << ask;
    EXPECT_NE(q.find(ask), std::string::npos) << ask;
  }
  EXPECT_EQ(q.substr(q.size() - 3), "\x1b[c");
}

TEST(Modes, AnAnswerOutOfRangeIsUnknown) {
  terminal::InputDecoder decoder;
  std::vector<terminal::Event> events;
  decoder.feed("\x1b[?2026;9$y\x1b[?c", 0, events);
  terminal::Answers found;
  for (const terminal::Event& e : events) found.take(e);
  EXPECT_EQ(found.mode(terminal::ModeId::SynchronizedOutput), ModeState::Unknown);
}

}  // namespace
