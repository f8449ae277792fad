// The decoder over one table: each case is the reads a terminal sends, with
// the time between them, and the events that must come out.
#include "frontends/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/keys.h"

namespace {

using terminal::Event;
using terminal::InputDecoder;
using terminal::KeyAction;

// The decoder is given its times in nanoseconds, as ESC_TIMEOUT_NS is, while the table below
// counts in milliseconds; this factor joins the two.
constexpr int64_t MS = 1'000'000;

// A key press from plain bytes shows as its name; with releases told by
// the terminal, as +name (press), *name (repeat) or -name (release).
std::string describe(const Event& e) {
  // Only the palette answer is formatted in here; the other events build their strings directly.
  // "color15=ffff/ffff/ffff" takes 22 characters and the closing null.
  char buf[64];
  switch (e.type) {
    case Event::Type::Key: {
      const char* name = pc::key_name(e.key);
      // A key may have no name, and its make code then stands in for it: code 91 shows as "key91".
      std::string n = name ? name : "key" + std::to_string(e.key.code);
      // Plain bytes can only tell a press. An inexact repeat or release is marked with "?", which
      // no expected string in the table holds, so such an event fails its case.
      if (!e.exact) return e.action == KeyAction::Press ? n : "?" + n;
      return (e.action == KeyAction::Press ? "+" : e.action == KeyAction::Repeat ? "*" : "-") + n;
    }
    case Event::Type::DeviceAttributes:
      return "DA";
    case Event::Type::Mode:
      return "mode" + std::to_string(e.number) + "=" + std::to_string(e.value);
    case Event::Type::KeyboardFlags:
      return "flags=" + std::to_string(e.value);
    case Event::Type::PaletteColor:
      // Four hex digits for each component show that the decoder has widened short answers to 16
      // bits: rgb:ff/f/fff must come out as ffff/ffff/ffff.
      std::snprintf(buf, sizeof buf, "color%d=%04x/%04x/%04x", e.number, e.rgb[0], e.rgb[1],
                    e.rgb[2]);
      return buf;
    case Event::Type::CursorStyle:
      return "style=" + std::to_string(e.value);
  }
  // Reached only by an event type that has no case above. The lone "?" matches no expected string,
  // so a new type must be given its text here first.
  return "?";
}

struct Read {
  std::string bytes;
  // The first read's gap is counted from the start time in run(), so it delays nothing that is
  // waiting. A gap matters from the second read on, where it decides whether a time-out falls due
  // in between.
  int64_t after_ms = 1;  // since the read before
};

// One row of the table. Events are expected in order with a space between them, and "" means that
// none may come out. Modifiers are not shown, so Ctrl+Up is expected as plain "Up".
struct Case {
  const char* name;
  std::vector<Read> reads;
  const char* expected;
  bool exact = false;  // the keyboard protocol is on
};

// GoogleTest finds this by the type's namespace and uses it in failure messages; without it the
// parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Runs the reads as the front-end does: time-outs that fall due before a
// read are settled before it, and at the end everything is.
std::string run(const Case& c) {
  // A new decoder for each case, so that no half-read sequence or setting passes from one row to
  // the next.
  InputDecoder d;
  // The same bytes read differently by this setting: ESC [ A is "Up" with it off and "+Up" with it
  // on. It has to be set before the first read.
  d.set_exact(c.exact);
  // Time-outs and reads add to this one list and it is not cleared between them, so its order is
  // the order in which the events came out.
  std::vector<Event> out;
  int64_t t = 1000 * MS;
  for (const Read& r : c.reads) {
    t += r.after_ms * MS;
    // The time-out is settled at the moment it fell due, not at the time of the read. With "[B"
    // 100 ms after ESC, Esc is given first and the bytes are then the keys LeftBracket and B; with
    // "[A" after only 10 ms nothing is due yet, and the two reads join into Up.
    if (d.deadline() <= t) d.expire(d.deadline(), out);
    d.feed(r.bytes, t, out);
  }
  // Ten seconds after the last read is longer than the gaps of 2 and 3 seconds that the cases use
  // to let things time out. A lone Esc in the last read only comes out here.
  d.expire(t + 10'000 * MS, out);
  std::string s;
  for (const Event& e : out) s += (s.empty() ? "" : " ") + describe(e);
  return s;
}

// A hex escape in a literal takes in every hex digit after it, so a letter from a to f behind one
// needs a literal of its own, as in "\xa9" "a". A null byte needs a std::string with its length,
// since a plain literal would end there. In the keyboard protocol's rows the number after the
// colon is the kind of event: "97;1:3u" is key 97, the letter a, with no modifiers and event 3, a
// release, hence "-A".
const Case kCases[] = {
    // Plain bytes.
    {"letters and digits", {{"aZ7"}}, "A Z 7"},
    {"shifted punctuation gives its key", {{"!?_"}}, "1 Slash Minus"},
    // A key at a time: a burst of text is a paste.
    {"every key of punctuation, plain and shifted",
     {{"`~"}, {"-_"}, {"=+"}, {"[{"}, {"]}"}, {"\\|"}, {";:"}, {"'\""}, {",<"}, {".>"}, {"/?"}},
     "Backquote Backquote Minus Minus Equals Equals LeftBracket LeftBracket RightBracket "
     "RightBracket Backslash Backslash Semicolon Semicolon Quote Quote Comma Comma Period Period "
     "Slash Slash"},
    {"shifted digits", {{"!@"}, {"#$"}, {"%^"}, {"&*"}, {"()"}}, "1 2 3 4 5 6 7 8 9 0"},
    {"enter tab backspace in separate reads", {{"\r"}, {"\t"}, {"\x7f"}}, "Enter Tab Backspace"},
    {"line feed and Ctrl+H", {{"\n"}, {"\x08"}}, "Enter Backspace"},
    {"control letters are their letters", {{"\x03"}, {"\x1a"}}, "C Z"},
    {"space and Ctrl+Space", {{" "}, {std::string(1, '\0')}}, "Space Space"},
    // xterm sequences, with and without modifiers.
    {"cursor keys", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, "Up Down Right Left"},
    {"cursor keys with modifiers",
     {{"\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;8D"}},
     "Up Down Right Left"},
    {"home and end as letters", {{"\x1b[H\x1b[F\x1b[1;5H"}}, "Home End Home"},
    {"tilde keys",
     {{"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~"}},
     "Home Insert Delete End PgUp PgDn Home End"},
    {"tilde keys with modifiers", {{"\x1b[5;5~\x1b[6;2~"}}, "PgUp PgDn"},
    {"function keys", {{"\x1b[15~\x1b[17~\x1b[24~\x1b[1;2P\x1b[1;5S"}}, "F5 F6 F12 F1 F4"},
    {"shift tab", {{"\x1b[Z"}}, "Tab"},
    {"modifyOtherKeys form", {{"\x1b[27;5;105~"}}, "I"},
    {"Linux console function keys", {{"\x1b[[A\x1b[[E"}}, "F1 F5"},
    // SS3 forms.
    {"application cursor keys", {{"\x1bOA\x1bOB\x1bOH\x1bOF"}}, "Up Down Home End"},
    {"SS3 function keys", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, "F1 F2 F3 F4"},
    {"application keypad",
     {{"\x1bOM\x1bOp\x1bOy\x1bOj\x1bOm"}},
     "KpEnter Kp0 Kp9 KpMultiply KpMinus"},
    {"SS3 with a modifier", {{"\x1bO5A"}}, "Up"},
    // Esc alone and Alt.
    {"lone Esc after its time-out", {{"\x1b"}}, "Esc"},
    {"Esc Esc", {{"\x1b\x1b"}}, "Esc Esc"},
    {"Alt and a letter", {{"\x1bx"}}, "X"},
    {"Esc then a sequence in its own read", {{"\x1b"}, {"[B", 100}}, "Esc LeftBracket B"},
    {"Alt+[ alone", {{"\x1b["}}, "LeftBracket"},
    // Split across reads, within the time-out.
    {"CSI split after ESC", {{"\x1b", 1}, {"[A", 10}}, "Up"},
    {"CSI split byte by byte", {{"\x1b"}, {"["}, {"6"}, {"~"}}, "PgDn"},
    {"SS3 split", {{"\x1bO", 1}, {"B", 20}}, "Down"},
    {"keyboard protocol split inside the parameters", {{"\x1b[9"}, {"7;1:3u"}}, "-A", true},
    // The keyboard protocol: presses, repeats, releases.
    {"text key press repeat release", {{"\x1b[97u\x1b[97;1:2u\x1b[97;1:3u"}}, "+A *A -A", true},
    {"shifted letter is its key", {{"\x1b[97;2u"}}, "+A", true},
    {"cursor key events", {{"\x1b[A\x1b[1;1:2A\x1b[1;1:3A"}}, "+Up *Up -Up", true},
    {"page keys events", {{"\x1b[6~\x1b[6;1:3~\x1b[5;5:3~"}}, "+PgDn -PgDn -PgUp", true},
    {"Esc and Enter as codes",
     {{"\x1b[27u\x1b[27;1:3u\x1b[13u\x1b[13;1:3u"}},
     "+Esc -Esc +Enter -Enter",
     true},
    {"modifier keys",
     {{"\x1b[57441;2u\x1b[57441;1:3u\x1b[57442;5u\x1b[57449;3:3u"}},
     "+LShift -LShift +LCtrl -RAlt",
     true},
    {"keypad codes", {{"\x1b[57399u\x1b[57414;1:3u\x1b[57419u"}}, "+Kp0 -KpEnter +Kp8", true},
    {"function key codes", {{"\x1b[57364u\x1b[57375;1:3u"}}, "+F1 -F12", true},
    {"lock key codes",
     {{"\x1b[57358u\x1b[57359u\x1b[57360u"}},
     "+CapsLock +ScrollLock +NumLock",
     true},
    {"the keypad's own arrows and so on",
     {{"\x1b[57417u\x1b[57418u\x1b[57419u\x1b[57420u\x1b[57421u\x1b[57422u\x1b[57423u"
       "\x1b[57424u\x1b[57425u\x1b[57426u\x1b[57427u"}},
     "+Kp4 +Kp6 +Kp8 +Kp2 +Kp9 +Kp3 +Kp7 +Kp1 +Kp0 +KpPeriod +Kp5",
     true},
    {"keypad operator codes",
     {{"\x1b[57409u\x1b[57410u\x1b[57411u\x1b[57412u\x1b[57413u"}},
     "+KpPeriod +KpDivide +KpMultiply +KpMinus +KpPlus",
     true},
    {"right modifiers and AltGr",
     {{"\x1b[57447u\x1b[57448u\x1b[57449u\x1b[57453u\x1b[57443u"}},
     "+RShift +RCtrl +RAlt +RAlt +LAlt",
     true},
    {"keys without names by their make codes",
     {{"\x1b[57444u\x1b[57450u\x1b[57363u"}},
     "+key91 +key92 +key93",
     true},
    {"release told without the protocol is still exact", {{"\x1b[1;1:3B"}}, "-Down"},
    {"plain bytes are never exact", {{"q"}}, "Q", true},
    {"unknown private-use code", {{"\x1b[57428u"}}, "", true},
    // Answers to our questions.
    {"keyboard flags, mode report, device attributes",
     {{"\x1b[?1u\x1b[?2026;2$y\x1b[?62;22c"}},
     "flags=1 mode2026=2 DA"},
    {"palette answers with BEL and with ST",
     {{"\x1b]4;1;rgb:cdcd/0000/0000\x07\x1b]4;15;rgb:ff/f/fff\x1b\\"}},
     "color1=cdcd/0000/0000 color15=ffff/ffff/ffff"},
    {"palette answer split",
     {{"\x1b]4;2;rgb:00"}, {"00/cdcd/0000\x1b"}, {"\\"}},
     "color2=0000/cdcd/0000"},
    {"cursor style answer", {{"\x1bP1$r2 q\x1b\\"}}, "style=2"},
    {"refused setting query", {{"\x1bP0$r\x1b\\"}}, ""},
    {"version answer is ignored", {{"\x1bP>|term 1.0\x1b\\a"}}, "A"},
    // Garbage, mouse reports, pastes.
    {"overlong parameters", {{"\x1b[" + std::string(200, '9') + "Ab"}}, "B"},
    {"too many parameters", {{"\x1b[1;2;3;4;5;6;7;8;9;10;11A"}}, ""},
    {"unknown final byte", {{"\x1b[5;5z"}}, ""},
    {"cursor position report we never asked for", {{"\x1b[12;40R"}}, ""},
    {"private sequence that is no answer", {{"\x1b[?1049h"}}, ""},
    {"SGR mouse reports", {{"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<35;1;1M"}}, ""},
    {"X10 mouse report eats its three bytes", {{"\x1b[M !!a"}}, "A"},
    {"focus reports", {{"\x1b[I\x1b[O"}}, ""},
    {"bracketed paste is dropped", {{"\x1b[200~hello\r\nworld\x1b[201~b"}}, "B"},
    {"bracketed paste split, its end split too", {{"\x1b[200~abc"}, {"def\x1b[20"}, {"1~x"}}, "X"},
    {"escape sequences inside a paste", {{"\x1b[200~\x1b[A\x1b\x1b[201~\x1b[B"}}, "Down"},
    {"unbracketed paste flood is dropped", {{"the quick brown fox\r"}}, ""},
    {"a held key's repeats in one read are kept", {{"jjjjjj"}}, "J J J J J J"},
    {"a few keys in one read are typing", {{"ab"}}, "A B"},
    {"UTF-8 character has no key", {{"\xc3\xa9"}, {"\xe2\x82\xac"}}, ""},
    {"UTF-8 split across reads",
     {{"\xc3"},
      {"\xa9"
       "a"}},
     "A"},
    {"stray high bytes", {{"\x80\xff\xc0"}}, ""},
    {"sequence cut by a new one", {{"\x1b[1;\x1b[B"}}, "Down"},
    {"string cut by a sequence", {{"\x1bPxyz\x1b[A"}}, "Up"},
    {"cancelled sequence",
     {{"\x1b[5\x18"
       "a"}},
     "A"},
    {"unfinished sequence dropped after its time-out", {{"\x1b[1;5"}, {"a", 2000}}, "A"},
    {"unfinished string dropped after its time-out", {{"\x1b]4;1;rgb:"}, {"b", 2000}}, "B"},
    {"paste without its end ends after a while", {{"\x1b[200~abc"}, {"d", 3000}}, "D"},
};

// Empty, since a case needs no set-up beyond what run() does; it only ties the tests to the Case
// parameter.
class DecoderTable : public testing::TestWithParam<Case> {};

TEST_P(DecoderTable, Decodes) {
  // run() returns a std::string, so the comparison is of the text and not of two pointers.
  EXPECT_EQ(run(GetParam()), GetParam().expected);
}

// Makes the row's name fit for a test name, which may hold no spaces or punctuation: "Alt+[ alone"
// becomes "Alt___alone". Two rows must not differ in punctuation alone, because GoogleTest refuses
// names that occur twice.
std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string s;
  for (const char* p = info.param.name; *p; ++p) {
    const char c = *p;
    // The ranges are spelt out so that the result does not depend on the locale. The whole chain
    // of conditions is what the "?" chooses by, and the chosen character is then appended.
    s += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return s;
}

// case_name gives each row a test of its own to pick by filter, such as
// Bytes/DecoderTable.Decodes/shift_tab.
INSTANTIATE_TEST_SUITE_P(Bytes, DecoderTable, testing::ValuesIn(kCases), case_name);

// Checks the exact edge of the time-out, which the table's gaps in milliseconds do not reach.
TEST(Decoder, EscWaitsForItsTimeOutAndNoLonger) {
  InputDecoder d;
  std::vector<Event> out;
  d.feed("\x1b", 0, out);
  // The byte is fed at time 0, so the deadline, a point in time and not a span, equals the
  // time-out itself.
  EXPECT_EQ(d.deadline(), InputDecoder::ESC_TIMEOUT_NS);
  // One nanosecond early, expire() must give nothing and keep the Esc waiting for the next call.
  d.expire(InputDecoder::ESC_TIMEOUT_NS - 1, out);
  EXPECT_TRUE(out.empty());
  // The deadline itself already counts as due; run() relies on this when it calls expire() with
  // exactly deadline().
  d.expire(InputDecoder::ESC_TIMEOUT_NS, out);
  // An ASSERT, because the next check reads out[0] and must not run on an empty list.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(describe(out[0]), "Esc");
  // INT64_MAX stands for nothing waiting, which keeps run()'s test of the deadline against the
  // next read's time false.
  EXPECT_EQ(d.deadline(), INT64_MAX);
}

}  // namespace
