// The command line read into what to do, or refused with one line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"

namespace {

using cli::Mode;
using Args = std::vector<std::string>;

// Each command line is parsed and its whole result compared, so an option that disturbs a field it
// has no business with shows up as well.
TEST(CommandLine, ReadsWhatEachModeTakes) {
  struct Case {
    Args args;
    Mode mode;
    // The order of the parts counts: --keys and --script may be mixed and repeated, and the run
    // takes them as they stand on the line.
    std::string script;  // parts as "f:NAME" or "k:TEXT", joined by '|'
    // Frame 0 is a real request, so "none" needs a value outside the range.
    int64_t frame;       // -1: none
    bool attributes;
    // All four places are compared in every case; an unused one must be empty, hence "|||" where
    // no file is named.
    std::string files;  // png, bin, input, output joined by '|'
    int scale;
    bool aspect;
  };
  // The defaults show in the first case: no arguments mean the terminal, scale 1 and no aspect.
  // Further on, "-f.bin" after --bin is taken as a file name although it starts with a dash, and
  // --keys may come before the --headless it depends on.
  const Case cases[] = {
      {{}, Mode::terminal, "", -1, false, "|||", 1, false},
      {{"--window"}, Mode::window, "", -1, false, "|||", 1, false},
      {{"--headless", "--keys", "at 60 tap Space", "--script", "-", "--frame", "120",
        "--attributes"},
       Mode::headless,
       "k:at 60 tap Space|f:-",
       120,
       true,
       "|||",
       1,
       false},
      {{"--keys", "tap A", "--headless", "--keys", "tap B"},
       Mode::headless,
       "k:tap A|k:tap B",
       -1,
       false,
       "|||",
       1,
       false},
      {{"--headless", "--png", "p.png", "--scale", "3", "--aspect", "--bin", "-f.bin"},
       Mode::headless,
       "",
       -1,
       false,
       "p.png|-f.bin||",
       3,
       true},
      {{"--headless", "--frame", "0", "--bin", "f.bin"},
       Mode::headless,
       "",
       0,
       false,
       "|f.bin||",
       1,
       false},
      // Numbers follow one rule with the key script's: digits, leading zeros taken.
      {{"--headless", "--frame", "00000000000000000700", "--png", "p.png", "--scale", "0002"},
       Mode::headless,
       "",
       700,
       false,
       "p.png|||",
       2,
       false},
      {{"--export-bin", "document_2", "d.bin"},
       Mode::export_bin,
       "",
       -1,
       false,
       "|||d.bin",
       1,
       false},
      {{"--import-bin", "end", "e.bin", "end.img"},
       Mode::import_bin,
       "",
       -1,
       false,
       "||e.bin|end.img",
       1,
       false},
      // --help and --version win over faults and other modes.
      {{"--headless", "--bogus", "--help"}, Mode::help, "", -1, false, "|||", 1, false},
      {{"-h"}, Mode::help, "", -1, false, "|||", 1, false},
      {{"--window", "--frame", "x", "--version"}, Mode::version, "", -1, false, "|||", 1, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The arguments joined again, to tell in a failure message which case it was.
    for (const std::string& a : c.args) shown += a + " ";
    const cli::ParseResult r = cli::parse(c.args);
    // Stops the test here on a refusal, since the next line dereferences the command.
    ASSERT_TRUE(r.command) << shown << ": " << r.error;
    const cli::Command& command = *r.command;
    EXPECT_EQ(command.mode, c.mode) << shown;
    std::string script;
    for (const cli::ScriptPart& part : command.script) {
      // The separator goes before every part but the first, so two --keys give "k:tap A|k:tap B"
      // and no script gives an empty string.
      script += (script.empty() ? "" : "|") + std::string(part.from_file ? "f:" : "k:") + part.text;
    }
    EXPECT_EQ(script, c.script) << shown;
    // An absent frame becomes -1 to match the table; an explicit 0 stays 0.
    EXPECT_EQ(command.frame.value_or(-1), c.frame) << shown;
    EXPECT_EQ(command.attributes, c.attributes) << shown;
    EXPECT_EQ(command.png + "|" + command.bin + "|" + command.input + "|" + command.output, c.files)
        << shown;
    EXPECT_EQ(command.scale, c.scale) << shown;
    EXPECT_EQ(command.aspect, c.aspect) << shown;
  }
  // The image has no column in the table, so it is checked here. Both lines were parsed in the
  // loop above, which ends the test on a refusal, so the command is there to dereference.
  EXPECT_EQ(cli::parse({"--export-bin", "document_2", "d.bin"}).command->image,
            image_source::Kind::document_2);
  EXPECT_EQ(cli::parse({"--import-bin", "end", "e.bin", "end.img"}).command->image,
            image_source::Kind::end);
}

// The messages are compared whole, so a change of wording in the parser, or of a limit or an image
// name that a message lists, must be made here too.
TEST(CommandLine, RefusesWithOneLineThatSaysWhatIsWrong) {
  struct Case {
    Args args;
    std::string error;
  };
  // The number cases mark the edges: signs, a leading space, trailing letters and an empty text
  // are refused, and 10000001 is one past the highest frame, with or without leading zeros. The
  // 100000 letters are cut to 40 and "..." in the message. In the image name, the valid UTF-8 pair
  // C3 A9 is shown as it is, while the lone C3 at the end becomes \xC3.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--window", "extra"}, "unexpected argument 'extra'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--window", "--headless"}, "--window and --headless do not go together"},
      {{"--export-bin", "end", "e.bin", "--window"},
       "--export-bin and --window do not go together"},
      {{"--window", "--window"}, "--window is given twice"},
      {{"--frame", "3"}, "--frame goes with --headless"},
      {{"--window", "--bin", "f.bin"}, "--bin goes with --headless"},
      {{"--headless", "--frame"}, "--frame needs N"},
      {{"--headless", "--frame", "-1"}, "--frame needs a frame number (0 to 10000000), not '-1'"},
      {{"--headless", "--frame", "12x"}, "--frame needs a frame number (0 to 10000000), not '12x'"},
      {{"--headless", "--frame", "+5"}, "--frame needs a frame number (0 to 10000000), not '+5'"},
      {{"--headless", "--frame", "10000001"},
       "--frame needs a frame number (0 to 10000000), not '10000001'"},
      {{"--headless", "--frame", ""}, "--frame needs a frame number (0 to 10000000), not ''"},
      {{"--headless", "--png", "p.png", "--scale", ""},
       "--scale needs a whole number from 1 to 8, not ''"},
      {{"--headless", "--frame", "-0"}, "--frame needs a frame number (0 to 10000000), not '-0'"},
      {{"--headless", "--frame", " 7"}, "--frame needs a frame number (0 to 10000000), not ' 7'"},
      {{"--headless", "--frame", "000000000000000000000010000001"},
       "--frame needs a frame number (0 to 10000000), not '000000000000000000000010000001'"},
      {{"--headless", "--png", "p.png", "--scale", "-2"},
       "--scale needs a whole number from 1 to 8, not '-2'"},
      {{"--headless", "--frame", "1", "--frame", "2"}, "--frame is given twice"},
      // An empty name is no file, wherever a file is named.
      {{"--headless", "--png", ""}, "no file name given to --png (- is standard input or output)"},
      {{"--headless", "--bin", ""}, "no file name given to --bin (- is standard input or output)"},
      {{"--headless", "--script", ""},
       "no file name given to --script (- is standard input or output)"},
      {{"--export-bin", "title", ""},
       "no file name given to --export-bin (- is standard input or output)"},
      {{"--import-bin", "end", "", "e.img"},
       "no file name given to --import-bin (- is standard input or output)"},
      {{"--import-bin", "end", "e.bin", ""},
       "no file name given to --import-bin (- is standard input or output)"},
      // What the line repeats cannot drive the terminal, nor flood it.
      {{"--\x1b]0;pwned\x07\x1b[31m"}, "unknown option '--\\x1B]0;pwned\\x07\\x1B[31m'"},
      {{std::string(100000, 'x')}, "unexpected argument '" + std::string(40, 'x') + "...'"},
      {{"--export-bin", "\xC3\xA9t\xC3", "c.bin"},
       "unknown image '\xC3\xA9t\\xC3' (footer, title, document_1, document_2, document_3 or "
       "end)"},
      {{"--headless", "--png", "-", "--bin", "-"},
       "--png and --bin cannot both go to standard output"},
      {{"--headless", "--png", "--scale", "2"}, "--png needs FILE"},
      {{"--headless", "--png", "p.png", "--scale", "9"},
       "--scale needs a whole number from 1 to 8, not '9'"},
      {{"--headless", "--aspect"}, "--aspect goes with --png"},
      {{"--headless", "--attributes", "--bin", "f.bin"},
       "--attributes goes with the printed screen, not with --png or --bin"},
      {{"--export-bin", "cover", "c.bin"},
       "unknown image 'cover' (footer, title, document_1, document_2, document_3 or end)"},
      {{"--import-bin", "title", "t.bin"}, "--import-bin needs IMAGE FILE.bin FILE.img"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    const cli::ParseResult r = cli::parse(c.args);
    // A wrong result does not end the loop, so one run lists every case that fails.
    EXPECT_FALSE(r.command) << shown;
    EXPECT_EQ(r.error, c.error) << shown;
  }
}

// The help and the manual page describe every option there is.
TEST(CommandLine, HelpAndManualPageNameEveryOption) {
  // MAN_PAGE is a path set by the build, not by this code.
  std::ifstream in(MAN_PAGE);
  // Without this check an unreadable page would look like one that lacks every option.
  ASSERT_TRUE(in) << MAN_PAGE;
  std::stringstream text;
  text << in.rdbuf();
  // In roff source a '-' in an option is written '\-'.
  std::string page;
  for (size_t i = 0; i < text.str().size(); ++i) {
    // Only the backslash is dropped; the '-' after it is added on the next turn, so "\-\-frame"
    // becomes "--frame". At the last character compare sees one byte, which cannot match two.
    if (text.str().compare(i, 2, "\\-") == 0) continue;
    page += text.str()[i];
  }
  const std::string help = cli::help_text();
  // The names come from the parser's own list, so a new option fails here until both texts mention
  // it.
  for (const std::string_view name : cli::option_names()) {
    const std::string option(name);
    EXPECT_NE(help.find(option), std::string::npos) << option << " missing from --help";
    EXPECT_NE(page.find(option), std::string::npos) << option << " missing from the manual page";
  }
}

}  // namespace
