// vantrel3 run as a program: help, version, refusals, exit statuses, and the
// .bin export and import with the files they leave behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/bin_text.h"
#include "frontends/headless/headless.h"
#include "frontends/web/page_text.h"
#include "images/screen_image.h"
#include "pc/console_cells.h"
#include "run.h"

namespace {

using cli_test::Outcome;
using cli_test::Scratch;
using cli_test::slurp;
using cli_test::spill;

// Keys for a whole run from start to farewell, each "at" giving the frame of the tap after it.
// Frames have to rise: "at 60 tap A at 50 tap B" is refused below. Cut off after its first tap,
// the same script ends with status 3 instead of 0, so tests that need a finished run must use all
// of it.
const char* kVisit = "at 60 tap Space at 230 tap Esc at 380 tap Esc at 620 tap Esc";

// A built-in picture as the tests compare it. The name does triple duty: it is the argument of
// --export-bin and --import-bin, the base name of the .img file in IMAGES_DIR, and the title in
// the SAUCE record.
struct Image {
  const char* name;
  ScreenImage cells;
  // Text rows of 80 cells; at two bytes a cell a row takes 160 bytes, so 4 rows are 640 bytes.
  int rows;
};
// The export and round-trip tests loop over this table, so an image added here is covered by both,
// provided an .img file of the same name exists.
const Image kImages[] = {
    {"footer", footer_image, FOOTER_ROWS},       {"title", title_image, TITLE_ROWS},
    {"document_1", document_1, DOCUMENT_1_ROWS}, {"document_2", document_2, DOCUMENT_2_ROWS},
    {"document_3", document_3, DOCUMENT_3_ROWS}, {"end", end_image, END_ROWS},
};

// Reads four bytes, lowest first, by starting at the highest and shifting up. For 80 02 00 00 the
// steps give 0, 0, 2, then 2 * 256 + 128 = 640. The cast matters where char is signed: without it
// the byte 80h would widen to a negative number and its sign bits would overwrite the rest. The
// caller must make sure that at + 3 is inside the string.
uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(bytes[at + i]);
  return n;
}

// Fills a fixed-width field: "footer" in 35 places gets 29 pad characters. The text must not be
// longer than the width, because the subtraction is unsigned and would wrap to a huge count.
std::string padded(const std::string& text, size_t width, char pad = ' ') {
  return text + std::string(width - text.size(), pad);
}

TEST(Program, HelpAndVersionPrintOnStandardOutput) {
  const Outcome help = cli_test::run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: vantrel3")) << help.out;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << "too wide for a terminal: " << line;
  }
  // A request for help wins over the options before it: the output is the same help text, and no
  // headless run adds its own.
  EXPECT_EQ(cli_test::run({"--headless", "--keys", "tap A", "-h"}).out, help.out);

  const Outcome version = cli_test::run({"--version"});
  EXPECT_EQ(version.status, 0);
  // EXPECTED_VERSION has to be defined by the build as a string literal, since it is joined to its
  // neighbours at compile time.
  EXPECT_EQ(version.out, "vantrel3 " EXPECTED_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

// The words for a reader who does not follow the screen: the page's, as
// plain text, and nothing started.
TEST(Program, TextPrintsTheIssuesWords) {
  const Outcome text = cli_test::run({"--text"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out, web::plain_text());
  // A fixed line is looked for as well, because the comparison above takes both sides from the
  // same words and would also hold if both were empty. The line feeds on either side pin it as a
  // line of its own.
  EXPECT_NE(text.out.find("\nwren: how did it start?\n"), std::string::npos);
  // --text goes alone: joined with another mode or with keys it is a usage error, and the words
  // are not printed either.
  const Outcome both = cli_test::run({"--text", "--window"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.out, "");
  EXPECT_EQ(cli_test::run({"--text", "--keys", "tap A"}).status, 2);
}

// Each case must be turned down while the arguments are checked. The ones that name a file point
// into the scratch folder, so a program that opened its output too early would leave a name there
// for the last check to find.
TEST(Program, ABadCommandLineIsOneLineAndStatus2WithNothingStarted) {
  const Scratch scratch("bad-command-line");
  const std::string bin = (scratch / "c.bin").string();
  // Several cases aim at one hazard each: 9223372036854775807 is the largest signed 64-bit number,
  // so any sum with it overflows; the escape sequence would act on a terminal if it were echoed
  // raw; and the 100,000 letters would flood it if the message quoted the argument whole instead
  // of staying under 200 bytes.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--window", "extra"},
      {"--headless", "--frame", "x"},
      {"--headless", "--keys", "jump 4"},
      {"--export-bin", "cover", bin},
      {"--export-bin", "title", bin, "--frame", "3"},
      {"--headless", "--keys", "at 9223372036854775807 tap A"},
      {"--headless", "--keys", "at 2000000000000"},
      {"--headless", "--keys", "at 60 tap Space hold Down 10000000"},
      {"--headless", "--keys", "at 60 tap A at 50 tap B"},
      {"--headless", "--keys", "tap \x1b]0;pwned\x07\x1b[31m"},
      {"--headless", "--keys", "tap " + std::string(100'000, 'C')},
      // An empty name is no file, for every option that takes one.
      {"--headless", "--keys", kVisit, "--png", ""},
      {"--headless", "--keys", kVisit, "--bin", ""},
      {"--headless", "--script", ""},
      {"--export-bin", "title", ""},
      {"--import-bin", "end", "", bin},
      {"--import-bin", "end", bin, ""},
  };
  for (const auto& args : cases) {
    const Outcome r = cli_test::run(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << r.err;
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_TRUE(r.err.starts_with("vantrel3: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with(" (see vantrel3 --help)\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_LT(r.err.size(), 200u) << "a short line";
    // Counts control bytes, of which the closing line feed must be the only one. The test c >= 0
    // leaves out bytes of 80h and up, which are negative where char is signed and would otherwise
    // be counted as control bytes.
    EXPECT_EQ(std::count_if(r.err.begin(), r.err.end(), [](char c) { return c >= 0 && c < ' '; }),
              1)
        << "no control bytes but the line feed: " << r.err;
  }
  EXPECT_TRUE(scratch.names().empty());
}

// Status 0 is a run that came to its end, 1 a script file that cannot be read, and 3 a script that
// ran out before the program was done. The three successful cases give the same keys by argument,
// by file and by standard input.
TEST(Program, HeadlessExitStatusTellsHowTheRunEnded) {
  const Scratch scratch("statuses");
  spill(scratch / "visit.keys", std::string(kVisit) + "\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;  // what standard error starts with
  };
  const Case cases[] = {
      {{"--headless", "--keys", kVisit}, "", 0, ""},
      {{"--headless", "--script", (scratch / "visit.keys").string()}, "", 0, ""},
      {{"--headless", "--script", "-"}, kVisit, 0, ""},
      {{"--headless", "--keys", "at 60 tap Space"}, "", 3, "vantrel3: the key script ended"},
      {{"--headless", "--script", (scratch / "none.keys").string()},
       "",
       1,
       "vantrel3: cannot read " + (scratch / "none.keys").string() + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    const Outcome r = cli_test::run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
    // This compares only the start, so an empty expectation matches any text. That is why the
    // successful cases check below that standard error is really empty.
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("\nthanks for reading vantrel#3 the final issue!"), std::string::npos)
          << r.out;
    }
  }
}

// A frame the run did not reach: where it stopped and why, in one line.
TEST(Program, AFramePastTheRunSaysWhereAndWhyItStopped) {
  struct Case {
    std::string keys, frame, err;
  };
  const Case cases[] = {
      {"at 60 tap Space", "300",
       "vantrel3: the run has no frame 300: it stopped at frame 191, as the key script ended at "
       "frame 191 while the program waits for a key (see vantrel3 --help)\n"},
      // A key held to the end: the idle limit stops the run, not a wait.
      {"at 60 tap Space at 230 press Down", "100000",
       "vantrel3: the run has no frame 100000: it stopped at frame 2335, as the key script ended "
       "at frame 230 and the program was still running at frame 2335 (see vantrel3 --help)\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = cli_test::run({"--headless", "--keys", c.keys, "--frame", c.frame});
    // The same short script ends with status 3 when no frame is asked for. Asking for a frame that
    // the run never reached is a usage error instead, hence 2 and the pointer to --help.
    EXPECT_EQ(r.status, 2) << c.keys;
    EXPECT_EQ(r.out, "") << c.keys;
    EXPECT_EQ(r.err, c.err) << c.keys;
  }
  // Past the end of a run that returned, the screen it left.
  const Outcome end = cli_test::run({"--headless", "--keys", kVisit, "--frame", "100000"});
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_EQ(end.err, "");
}

// Takes an export apart by offset: the cells, one byte 1Ah, then a record of 128 bytes. For the
// footer that is 640 + 1 + 128 = 769 bytes. The offsets further down count from the start of the
// record, not of the file.
TEST(Export, EachImageIsTheBuiltCellsThenTheEndMarkAndItsSauceRecord) {
  const Scratch scratch("export");
  for (const Image& image : kImages) {
    const std::string path = (scratch / (std::string(image.name) + ".bin")).string();
    const Outcome r = cli_test::run({"--export-bin", image.name, path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string bin = slurp(path);
    const size_t data = static_cast<size_t>(image.rows) * 160;
    // Has to be an ASSERT: the comparison and the offsets that follow read at fixed places and
    // rely on this size.
    ASSERT_EQ(bin.size(), data + 1 + 128) << image.name;
    EXPECT_EQ(std::memcmp(bin.data(), image.cells, data), 0) << image.name;
    EXPECT_EQ(bin[data], '\x1A') << image.name;
    const std::string sauce = bin.substr(data + 1);
    EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
    EXPECT_EQ(sauce.substr(7, 35), padded(image.name, 35));
    EXPECT_EQ(sauce.substr(42, 20), padded("vantrel developers", 20));
    EXPECT_EQ(sauce.substr(62, 20), padded("vantrel#3", 20));
    const std::string date = sauce.substr(82, 8);
    EXPECT_EQ(date.find_first_not_of("0123456789"), std::string::npos) << date;
    // Comparing as text gives the order of the numbers here, because both sides are two characters
    // long and the check above has shown the date to hold digits only.
    EXPECT_TRUE(date.substr(4, 2) >= "01" && date.substr(4, 2) <= "12") << date;
    EXPECT_TRUE(date.substr(6, 2) >= "01" && date.substr(6, 2) <= "31") << date;
    // The size in the record counts the cells alone, without the end mark or the record itself.
    EXPECT_EQ(le32(sauce, 90), data) << image.name;
    EXPECT_EQ(sauce[94], 5) << "data type BinaryText";
    // For this data type the byte holds half the width, so 40 stands for 80 columns.
    EXPECT_EQ(sauce[95], 40) << "80 columns";
    EXPECT_EQ(sauce.substr(96, 8), std::string(8, '\0')) << "TInfo1-4";
    EXPECT_EQ(sauce[104], 0) << "comments";
    // Read from the lowest bit: 0 keeps bit 7 of an attribute as blink, the next two bits, 10,
    // choose 9-pixel letters, and the two above them, 01, the legacy aspect.
    EXPECT_EQ(sauce[105], 0b01100) << "no iCE colours, 9-pixel letters, legacy aspect";
    // Runs to the end of the record, 106 + 22 = 128, so it also proves that nothing follows the
    // name but zeros. The text fields above are filled with spaces, this one with zero bytes.
    EXPECT_EQ(sauce.substr(106), padded("IBM VGA", 22, '\0'));
  }
  // The same art gives the same file, whatever the day.
  const Outcome again = cli_test::run({"--export-bin", "end", (scratch / "again.bin").string()});
  ASSERT_EQ(again.status, 0);
  // Relies on the loop above having exported "end" into the same folder.
  EXPECT_EQ(slurp(scratch / "again.bin"), slurp(scratch / "end.bin"));
}

// Image to .bin and back to source must give the very bytes of the file in IMAGES_DIR, so layout
// and line ends count as well as the cells. A change to how the import prints its source shows up
// here for each image.
TEST(Import, AnExportOfEachImageGivesBackItsSourceFile) {
  const Scratch scratch("round-trip");
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With the
  // common mask 022 the new file is expected to have mode 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  for (const Image& image : kImages) {
    const std::string bin = (scratch / (std::string(image.name) + ".bin")).string();
    const std::string img = (scratch / (std::string(image.name) + ".img")).string();
    ASSERT_EQ(cli_test::run({"--export-bin", image.name, bin}).status, 0);
    const Outcome r = cli_test::run({"--import-bin", image.name, bin, img});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(slurp(img), slurp(std::string(IMAGES_DIR) + "/" + image.name + ".img")) << image.name;
    struct stat info {};
    ASSERT_EQ(stat(img.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "made like any new file";
  }
}

TEST(Import, TakesStandardInputAndGivesStandardOutput) {
  const Outcome exported = cli_test::run({"--export-bin", "end", "-"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const Outcome r = cli_test::run({"--import-bin", "end", "-", "-"}, exported.out);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, slurp(std::string(IMAGES_DIR) + "/end.img"));
  // The same 16 rows offered as another image. The message says "standard input" in place of a
  // path, and the output stays empty because the rows are checked before anything is written.
  const Outcome wrong = cli_test::run({"--import-bin", "title", "-", "-"}, exported.out);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "") << "nothing written on a refusal";
  EXPECT_EQ(wrong.err, "vantrel3: standard input: 16 rows; the image title has 23\n");
}

// A sound footer .bin, and the same with `bytes` written at `at`.
std::string footer_bin() {
  // The second argument counts cells, not bytes: 4 rows of 80 are 320 cells, or 640 bytes. The end
  // mark is then at offset 640, the record starts at 641, and the file has 769 bytes.
  return bin_text::write(footer_image, FOOTER_ROWS * 80, "footer", {"a", "g", "20261223"});
}
std::string patched(size_t at, const std::string& bytes) {
  std::string bin = footer_bin();
  // Overwrites as many bytes as it is given, so the file keeps its length and the other offsets
  // stay valid. This holds only while the patch ends inside the file; one that ran past the end
  // would make it longer.
  bin.replace(at, bytes.size(), bytes);
  return bin;
}

// Each case breaks one thing in an otherwise good footer and expects the exact message for it.
// Rows and columns in the messages count from 1, offsets in the code from 0.
TEST(Import, RefusesMalformedFilesAndWritesNothing) {
  constexpr size_t kRecord = 641;  // 4 rows of 160 bytes, then the end mark
  const std::string good = footer_bin();
  std::string bar_broken = good;
  // Row index 2 and column index 5 give 2 * 160 + 5 * 2 = 330, the character byte of the cell; its
  // attribute is the byte after it and stays as it was, so the message finds 'X' in 0Fh.
  bar_broken[2 * 160 + 5 * 2] = 'X';  // row 3, column 6: the bar's '('
  std::string title = bin_text::write(title_image, TITLE_ROWS * 80, "title", {"", "", ""});
  struct Case {
    std::string bin;
    std::string error;
  };
  // The numbers in the messages follow from the layout. 769 - 28 leaves 741 bytes, of which 100
  // belong to the record. A width byte of 14h is 20, so 40 columns. BCh and 02h make 2 * 256 + 188
  // = 700. Three comment lines need 5 + 3 * 64 = 197 bytes, which are there but do not begin with
  // the right word; ten need 645, more than precedes the record. Patches with zero bytes are built
  // with an explicit length, since a plain literal would stop at the first zero.
  const Case cases[] = {
      {good.substr(0, 160 * 3 + 3),
       "483 bytes of cells is not a whole number of 160-byte rows (80 "
       "cells of character and attribute)"},
      {good.substr(0, good.size() - 28), "SAUCE record cut short: 100 of 128 bytes"},
      {good + "xy", "2 stray bytes after the SAUCE record"},
      {patched(kRecord + 5, "0X"), "SAUCE version '0X', expected '00'"},
      {patched(640, std::string(1, '\0')), "no end-of-file mark (1Ah) before the SAUCE record"},
      {patched(kRecord + 104, "\x03"), "SAUCE comment block does not start with 'COMNT'"},
      {patched(kRecord + 104, "\x0A"),
       "SAUCE record says 10 comment lines, but the file is too short for them and the "
       "end-of-file mark"},
      {patched(kRecord + 95, "\x14"), "SAUCE width is 40 columns; images are 80 wide"},
      {patched(kRecord + 94, "\x01"), "SAUCE data type 1 is not BinaryText (5)"},
      {patched(kRecord + 90, std::string("\xBC\x02\0\0", 4)),
       "SAUCE file size 700 does not match the 640 bytes of data"},
      {patched((1 * 80 + 4) * 2 + 1, "\x8F"), "row 2, column 5: attribute 8Fh sets bit 7 (blink)"},
      {bar_broken, "row 3, column 6: bar slot needs '(' in 0Fh, found 'X' in 0Fh"},
      {title, "23 rows; the image footer has 4"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so that a file left by one refusal cannot be mistaken for the
    // work of the next.
    const Scratch scratch("malformed");
    const std::string bin = (scratch / "bad.bin").string();
    spill(bin, c.bin);
    const Outcome r =
        cli_test::run({"--import-bin", "footer", bin, (scratch / "out.img").string()});
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.err, "vantrel3: " + bin + ": " + c.error + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"bad.bin"}) << c.error;
  }
}

// A file's name in a message cannot drive the terminal the message is shown on.
TEST(Program, AFileNameIsShownWithItsControlBytesAsHex) {
  const Scratch scratch("control-bytes");
  // An escape sequence that sets a terminal's title, ended by the bell byte. In the expected text
  // the two control bytes become \x1B and \x07, four visible characters each, while the rest of
  // the name stays readable.
  const std::string name = "e\x1b]0;x\x07";
  const std::string shown = scratch.path.string() + "/e\\x1B]0;x\\x07";
  // 483 bytes are three rows and three bytes over, so the file is found and read, and the refusal
  // has to name it. The other two cases fail on opening: one uses the odd name as a folder that
  // does not exist, the other as a script that does not exist.
  spill(scratch / (name + ".bin"), footer_bin().substr(0, 483));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--import-bin", "footer", (scratch / (name + ".bin")).string(),
        (scratch / "out.img").string()},
       shown + ".bin: 483 bytes of cells is not a whole number of 160-byte rows (80 cells of "
               "character and attribute)"},
      {{"--export-bin", "end", (scratch / name / "end.bin").string()},
       "cannot write " + shown + "/end.bin: No such file or directory"},
      {{"--headless", "--script", (scratch / (name + ".keys")).string()},
       "cannot read " + shown + ".keys: No such file or directory (a key script)"},
  };
  for (const auto& c : cases) {
    const Outcome r = cli_test::run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, "vantrel3: " + c.err + "\n");
  }
}

TEST(Output, AFileIsReplacedWholeOrNotAtAll) {
  const Scratch scratch("replace");
  const std::string img = (scratch / "end.img").string(), bin = (scratch / "end.bin").string();
  // Text that no import could produce, so the checks can tell an untouched file from a rewritten
  // one.
  spill(img, "before\n");
  ASSERT_EQ(cli_test::run({"--export-bin", "end", bin}).status, 0);
  // A refusal leaves the old file; a good import replaces it.
  EXPECT_EQ(cli_test::run({"--import-bin", "title", bin, img}).status, 1);
  EXPECT_EQ(slurp(img), "before\n");
  ASSERT_EQ(cli_test::run({"--import-bin", "end", bin, img}).status, 0);
  EXPECT_EQ(slurp(img), slurp(std::string(IMAGES_DIR) + "/end.img"));
  // Besides the two files nothing may be left, neither after the refusal nor after the
  // replacement.
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"end.bin", "end.img"}));

  // Where nothing can be written, the fault names the file asked for, and no
  // temporary file stays behind.
  const std::string nowhere = (scratch / "no" / "such").string();
  const std::string folder = (scratch / "folder").string();
  cli_test::fs::create_directory(folder);
  const struct {
    std::vector<std::string> args;
    std::string file;
  } unwritable[] = {
      {{"--export-bin", "end", nowhere + ".bin"}, nowhere + ".bin"},
      {{"--import-bin", "end", bin, nowhere + ".img"}, nowhere + ".img"},
      {{"--headless", "--keys", kVisit, "--bin", nowhere + ".bin"}, nowhere + ".bin"},
      {{"--headless", "--keys", kVisit, "--png", nowhere + ".png"}, nowhere + ".png"},
      {{"--export-bin", "end", folder}, folder},
      {{"--headless", "--keys", kVisit, "--png", folder}, folder},
  };
  for (const auto& c : unwritable) {
    const Outcome r = cli_test::run(c.args);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_TRUE(r.err.starts_with("vantrel3: cannot write " + c.file + ": ")) << r.err;
    // Looks for the path followed by a dot, the form a temporary name built on the path would
    // have. The proper message has a colon there and does not match.
    EXPECT_EQ(r.err.find(c.file + "."), std::string::npos) << "names a temporary: " << r.err;
  }
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"end.bin", "end.img", "folder"}));
  // The folder given as a target must be empty too, in case the program took it for a place to put
  // its temporary file.
  EXPECT_TRUE(cli_test::fs::is_empty(folder));
}

// Each of the program's writers, given the place to write.
struct Writer {
  // Names the writer in messages and picks out the one whose output must be a PNG picture.
  const char* name;
  // Builds the command line that writes to the path; "-" makes it write to standard output. Only
  // --import-bin uses the second argument, an exported end.bin that the test must have made first.
  // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
  std::vector<std::string> (*args)(const std::string& path, const std::string& end_bin);
};
const Writer kWriters[] = {
    {"--png",
     [](const std::string& path, const std::string&) -> std::vector<std::string> {
       return {"--headless", "--keys", kVisit, "--png", path};
     }},
    {"--bin",
     [](const std::string& path, const std::string&) -> std::vector<std::string> {
       return {"--headless", "--keys", kVisit, "--bin", path};
     }},
    {"--export-bin",
     [](const std::string& path, const std::string&) -> std::vector<std::string> {
       return {"--export-bin", "end", path};
     }},
    {"--import-bin",
     [](const std::string& path, const std::string& end_bin) -> std::vector<std::string> {
       return {"--import-bin", "end", end_bin, path};
     }},
};

// Uses lstat, so a symbolic link is reported as a link and not as what it points to. If nothing is
// there the result is 0, which fails each of the S_IS checks.
mode_t file_mode(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Reads a FIFO while something writes into it: everything that comes before
// `done` is set and the writer is gone, or 60 s.
struct FifoReader {
  // Opening without blocking returns at once although nobody writes yet, and it gives the FIFO a
  // reader before the program starts, so the program's own open for writing does not wait. The
  // thread then empties the pipe, which would otherwise block the program once it was full.
  explicit FifoReader(const std::string& path)
      : fd(open(path.c_str(), O_RDONLY | O_NONBLOCK)), thread([this] { read_all(); }) {}
  // Call it once, after the writing program has ended. It must be called before the object goes,
  // since destroying a thread that was not joined ends the whole test program. Joining first also
  // makes it right to close the descriptor and read the bytes without a lock.
  std::string finish() {
    done = true;
    thread.join();
    close(fd);
    return bytes;
  }
  void read_all() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    // If the FIFO could not be opened the loop never runs and the result is empty, which the
    // comparison with the expected bytes then reports.
    while (fd >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      // Waits at most 50 ms so that the flag and the deadline are looked at again. After a writer
      // has closed its end, poll returns at once, and the short sleep below keeps the loop from
      // spinning.
      poll(&p, 1, 50);
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
      } else if (done) {
        return;
      } else {
        usleep(1000);  // no writer yet, or it is busy
      }
    }
  }
  int fd;
  std::atomic<bool> done{false};
  std::string bytes;
  // Must stay the last member: members are set up in the order they are declared, and the thread
  // starts using the descriptor, the flag and the bytes as soon as it is made.
  std::thread thread;
};

// A target to write to: what is at the path before, and what must be there after.
struct Target {
  // Also steers the checks: names that start with "missing" or "regular" share the checks for
  // plain files, and the others are matched whole. A new kind needs a name that fits or a branch
  // of its own.
  const char* kind;
  // Makes it in `s`; returns the path to give the program.
  std::string (*make)(const Scratch& s);
  // The expected exit status; with 0 the bytes must have arrived, otherwise the error below is
  // compared.
  int status;
  std::string error;  // after "cannot write PATH: "
  mode_t mode = 0;    // a file's mode after, where it is not the one below
};

std::string old_file(const Scratch& s, const std::string& name, mode_t mode) {
  // The text goes in before the mode is set, since a file of mode 0444 could no longer be opened
  // for writing by an ordinary user. Setting the mode explicitly also makes it independent of the
  // umask.
  spill(s / name, "old\n");
  cli_test::fs::permissions(s / name, static_cast<cli_test::fs::perms>(mode));
  return (s / name).string();
}

// Runs each writer against each kind of target. Plain files get new contents and keep their mode,
// a link stays while its target changes, a FIFO or device is written into, and a refusal leaves
// things as they were.
TEST(Output, EachWriterReplacesOnlyAFileAndWritesIntoWhatItCannotReplace) {
  const Scratch source("targets-source");
  const std::string end_bin = (source / "end.bin").string();
  ASSERT_EQ(cli_test::run({"--export-bin", "end", end_bin}).status, 0);
  const mode_t mask = umask(0);
  umask(mask);
  // Permission bits do not stop root, so the read-only file is replaced when the test runs as root
  // and refused when it does not.
  const bool root = geteuid() == 0;

  const Target targets[] = {
      {"missing", [](const Scratch& s) { return (s / "out").string(); }, 0, ""},
      {"regular", [](const Scratch& s) { return old_file(s, "out", 0640); }, 0, ""},
      // The longest names a file system takes: the temporary beside them
      // must fit too.
      {"missing, a 255-byte name",
       [](const Scratch& s) { return (s / std::string(255, 'm')).string(); }, 0, ""},
      // All twelve bits of the mode stay, set-user-ID and sticky among them.
      {"regular, set-user-ID", [](const Scratch& s) { return old_file(s, "out", 04751); }, 0, "",
       04751},
      {"regular, setgid and sticky", [](const Scratch& s) { return old_file(s, "out", 03640); }, 0,
       "", 03640},
      {"regular, a 249-byte name",
       [](const Scratch& s) { return old_file(s, std::string(249, 'r'), 0640); }, 0, ""},
      {"read-only", [](const Scratch& s) { return old_file(s, "out", 0444); }, root ? 0 : 1,
       root ? "" : "Permission denied"},
      {"symlink",
       [](const Scratch& s) {
         // The link's text is relative and so is resolved from the folder the link is in. Mode
         // 0600 differs from what a new file would usually get, so a lost mode shows.
         old_file(s, "target", 0600);
         cli_test::fs::create_symlink("target", s / "link");
         return (s / "link").string();
       },
       0, ""},
      {"dangling symlink",
       [](const Scratch& s) {
         // Nothing called "gone" is made, and the message must quote the link's text as it was
         // given here.
         cli_test::fs::create_symlink("gone", s / "link");
         return (s / "link").string();
       },
       1, "a symbolic link to gone, which does not exist"},
      {"FIFO",
       [](const Scratch& s) {
         mkfifo((s / "fifo").c_str(), 0600);
         return (s / "fifo").string();
       },
       0, ""},
      {"directory",
       [](const Scratch& s) {
         cli_test::fs::create_directory(s / "folder");
         return (s / "folder").string();
       },
       1, "Is a directory"},
      {"full device", [](const Scratch&) { return std::string("/dev/full"); }, 1,
       "No space left on device"},
  };

  for (const Writer& writer : kWriters) {
    // What it writes, taken from standard output.
    const Outcome reference = cli_test::run(writer.args("-", end_bin));
    ASSERT_EQ(reference.status, 0) << writer.name << ": " << reference.err;
    ASSERT_EQ(reference.err, "");
    // Also needed by the full-disk trial below: its limit of 512 can only cut a write short if the
    // output is longer than that.
    ASSERT_GT(reference.out.size(), 600u) << writer.name;
    if (std::string(writer.name) == "--png") {
      EXPECT_TRUE(reference.out.starts_with("\x89PNG\r\n\x1a\n")) << "a PNG picture";
    }

    for (const Target& target : targets) {
      // Root could replace the machine's own /dev/full if the program went
      // wrong; there a node of our own stands in for it (the next test).
      if (root && std::string(target.kind) == "full device") continue;
      const Scratch s("target");
      const std::string path = target.make(s);
      const std::string what = std::string(writer.name) + " to a " + target.kind;
      // Taken after the target is made and before the program runs, so it holds the link and its
      // target, for instance, but nothing of the program's.
      const auto before = s.names();
      // Built in place with emplace, because its thread holds a pointer to it and it can be
      // neither copied nor moved. It has to exist before the program is started on the FIFO.
      std::optional<FifoReader> reader;
      if (std::string(target.kind) == "FIFO") reader.emplace(path);
      const Outcome r = cli_test::run(writer.args(path, end_bin));
      const std::string through_fifo = reader ? reader->finish() : "";
      EXPECT_EQ(r.status, target.status) << what << ": " << r.err;
      EXPECT_EQ(r.out, "") << what;
      if (target.status != 0) {
        EXPECT_EQ(r.err, "vantrel3: cannot write " + path + ": " + target.error + "\n") << what;
      } else {
        EXPECT_EQ(r.err, "") << what;
      }
      // Nothing new beside it, no temporary file left.
      const std::string name = cli_test::fs::path(path).filename().string();
      // Only a successful write to a missing file adds a name. The device case also begins with an
      // empty folder, but its path lies elsewhere and its status is 1, so an empty list is
      // expected.
      EXPECT_EQ(s.names(),
                target.status == 0 && before.empty() ? std::vector<std::string>{name} : before)
          << what;
      const std::string kind = target.kind;
      if (kind.starts_with("missing") || kind.starts_with("regular") || kind == "read-only") {
        EXPECT_TRUE(S_ISREG(file_mode(path))) << what;
        EXPECT_EQ(slurp(path), target.status == 0 ? reference.out : "old\n") << what;
        // A mode of 0 in the table means "not given", and the kind decides: what the umask leaves
        // of 0666 for a new file, 0640 for an old one, 0444 for the read-only one.
        const mode_t mode = target.mode                   ? target.mode
                            : kind.starts_with("missing") ? 0666 & ~mask
                            : kind.starts_with("regular") ? 0640
                                                          : 0444;
        // The mask 07777 keeps set-user-ID, set-group-ID and sticky in the comparison; 0777 would
        // drop them and let their loss go unnoticed.
        EXPECT_EQ(file_mode(path) & 07777, mode) << what << ": its mode kept";
      } else if (kind == "symlink") {
        EXPECT_TRUE(S_ISLNK(file_mode(path))) << what << ": the link stays";
        EXPECT_EQ(slurp(s / "target"), reference.out) << what;
        EXPECT_EQ(file_mode((s / "target").string()) & 07777, 0600u) << what;
      } else if (kind == "dangling symlink") {
        EXPECT_TRUE(S_ISLNK(file_mode(path))) << what;
      } else if (kind == "FIFO") {
        EXPECT_TRUE(S_ISFIFO(file_mode(path))) << what << ": still a FIFO";
        EXPECT_EQ(through_fifo, reference.out) << what;
      } else if (kind == "directory") {
        EXPECT_TRUE(cli_test::fs::is_empty(path)) << what;
      } else if (kind == "full device") {
        EXPECT_TRUE(S_ISCHR(file_mode(path))) << what << ": /dev/full is still a device";
      }
    }

    // A disk that fills up half way: the old file stays, whole, and the
    // temporary one goes.
    const Scratch s("full-disk");
    const std::string path = old_file(s, "out", 0644);
    cli_test::Launch small;
    // Less than the 600 bytes each writer was shown to exceed, so the write fails after it has
    // begun. The error is "File too large" and not "No space left", but the program has the same
    // half-written file to clean up.
    small.file_size_limit = 512;
    const Outcome r = cli_test::run(writer.args(path, end_bin), small);
    EXPECT_EQ(r.status, 1) << writer.name << ": " << r.err;
    EXPECT_EQ(r.err, "vantrel3: cannot write " + path + ": File too large\n") << writer.name;
    EXPECT_EQ(slurp(path), "old\n") << writer.name;
    EXPECT_EQ(s.names(), std::vector<std::string>{"out"}) << writer.name;
  }
}

// Device nodes of our own, where only root can make them: one that takes
// everything, one that is always full. The program writes into them and
// leaves them devices.
TEST(Output, WritesIntoADeviceAndLeavesItADevice) {
  const Scratch s("devices");
  // On Linux, device 1,3 is the null device and 1,7 the full one. If either cannot be made the
  // test is skipped, as making them needs a privilege that even root may lack in a container.
  if (mknod((s / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod((s / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make device nodes here (not root): " << std::strerror(errno);
  }
  const Scratch source("devices-source");
  const std::string end_bin = (source / "end.bin").string();
  ASSERT_EQ(cli_test::run({"--export-bin", "end", end_bin}).status, 0);
  for (const Writer& writer : kWriters) {
    const Outcome taken = cli_test::run(writer.args((s / "null").string(), end_bin));
    EXPECT_EQ(taken.status, 0) << writer.name << ": " << taken.err;
    const Outcome full = cli_test::run(writer.args((s / "full").string(), end_bin));
    EXPECT_EQ(full.status, 1) << writer.name;
    EXPECT_EQ(full.err,
              "vantrel3: cannot write " + (s / "full").string() + ": No space left on device\n");
    // Both nodes are checked after each writer, as replacing one with a regular file would also
    // make the next writer's result meaningless.
    for (const char* name : {"null", "full"}) {
      EXPECT_TRUE(S_ISCHR(file_mode((s / name).string()))) << writer.name << " " << name;
    }
    // The names are compared in alphabetical order, although "null" was made first.
    EXPECT_EQ(s.names(), (std::vector<std::string>{"full", "null"})) << writer.name;
  }
}

// Waits up to `ms` for a name other than `except` to be made in the folder
// `watch` watches; whether one was.
bool made_beside(int watch, const std::string& except, int ms) {
  // Events are read through a pointer into this buffer, so it needs their alignment. The size
  // leaves room for several events, each a header and a name.
  alignas(inotify_event) char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{watch, POLLIN, 0};
    // A timeout or an interrupted poll just goes round again until the deadline. The wait is
    // short, as the caller has to act while the other name still exists.
    if (poll(&p, 1, 10) <= 0) continue;
    const ssize_t n = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // An event without a name has length 0 and its name must not be read.
      if (event->len > 0 && except != event->name) return true;
      // One read may return several events in a row. Each takes its header plus len bytes, and len
      // already includes the padding after the name, so this lands on the next header.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

// A signal that ends the program while it writes a file leaves a whole file
// and nothing beside it. The program is stopped the moment a name
// appears beside the file (its temporary), sent the signal, and let go on;
// a trial where the write was over by then is tried again.
TEST(Output, ASignalDuringAWriteLeavesAWholeFileAndNoTemporary) {
  const Scratch source("signal-source");
  const std::string end_bin = (source / "end.bin").string();
  ASSERT_EQ(cli_test::run({"--export-bin", "end", end_bin}).status, 0);
  // SIGQUIT would leave a core file.
  rlimit no_core{};
  // The current limits are read first so that only the soft one changes. The programs started
  // below inherit it, and it stays lowered for the rest of this test process.
  getrlimit(RLIMIT_CORE, &no_core);
  no_core.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &no_core);
  for (const Writer& writer : kWriters) {
    const Outcome reference = cli_test::run(writer.args("-", end_bin));
    ASSERT_EQ(reference.status, 0) << writer.name << ": " << reference.err;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      const std::string what = std::string(writer.name) + ", " + strsignal(signal_number);
      bool stood = false;
      for (int trial = 0; trial < 20 && !stood; ++trial) {
        const Scratch s("signal");
        const std::string path = old_file(s, "out", 0644);
        // Close-on-exec keeps the watch out of the program under test, and non-blocking reads keep
        // the helper from hanging when no event is waiting.
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        // Set up after the old file was made and before the program starts, so the creation of
        // "out" is not reported and that of the temporary cannot be missed.
        ASSERT_GE(inotify_add_watch(watch, s.path.c_str(), IN_CREATE), 0);
        cli_test::Launch launch;
        // Runs with the program's process id while it is running. It works on the locals of this
        // trial by reference, which is sound because they outlive the call to run below.
        launch.while_running = [&](pid_t pid) {
          if (!made_beside(watch, "out", 30'000)) return;
          kill(pid, SIGSTOP);
          // WNOWAIT: the program stays to be waited for, stopped or ended.
          siginfo_t state{};
          waitid(P_PID, static_cast<id_t>(pid), &state, WSTOPPED | WEXITED | WNOWAIT);
          // The trial counts only if the program really stopped, not ended, and both the file and
          // its temporary were there at that moment.
          stood = state.si_code == CLD_STOPPED && s.names().size() == 2;
          // The order matters: a signal sent to a stopped program stays pending and takes effect
          // when it goes on. If it were let go on first, it could finish the write before the
          // signal came. Had it already ended, its process id is still reserved, as it has not
          // been waited for.
          kill(pid, signal_number);
          kill(pid, SIGCONT);
        };
        const Outcome r = cli_test::run(writer.args(path, end_bin), launch);
        close(watch);
        if (stood) {
          // Status -1 together with the signal number means the program died of the signal itself.
          // Cleaning up and then leaving with an ordinary exit status would fail here.
          EXPECT_EQ(r.status, -1) << what << ": " << r.err;
          EXPECT_EQ(r.signal, signal_number) << what;
          // The old file, or (had the signal to wait for the rename) the new
          // one whole.
          const std::string now = slurp(path);
          EXPECT_TRUE(now == "old\n" || now == reference.out)
              << what << ": " << now.size() << " bytes";
        }
        // Checked for each trial, including those that were too late to count.
        EXPECT_EQ(s.names(), std::vector<std::string>{"out"}) << what << ": a temporary left";
      }
      // Without this, twenty trials that all came too late would pass without having tested
      // anything.
      EXPECT_TRUE(stood) << what << ": never stopped while its temporary stood";
    }
  }
}

// A reader that closes the pipe (head) ends the program quietly by SIGPIPE,
// as it ends the other tools of a pipeline; where SIGPIPE is ignored, that is
// an error on standard output like any other.
TEST(Program, AnErrorOnStandardOutputIsStatus1AndAClosedPipeEndsItQuietly) {
  const Scratch source("stdout-source");
  const std::string end_bin = (source / "end.bin").string();
  ASSERT_EQ(cli_test::run({"--export-bin", "end", end_bin}).status, 0);
  std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"--version"},
      {"--headless", "--keys", kVisit},
      {"--headless", "--keys", kVisit, "--frame", "200", "--attributes"},
  };
  // Adds the four writers with "-" as their path, so that binary output is held to the same rules
  // as text.
  for (const Writer& writer : kWriters) cases.push_back(writer.args("-", end_bin));
  for (const auto& args : cases) {
    cli_test::Launch full;
    full.output = "/dev/full";
    const Outcome r = cli_test::run(args, full);
    EXPECT_EQ(r.status, 1) << args.back();
    EXPECT_EQ(r.err, "vantrel3: cannot write standard output: No space left on device\n")
        << args.back();

    cli_test::Launch closed;
    // Here run gives the program a pipe whose reader is gone. The same settings serve the second
    // run further down, which differs only in ignoring SIGPIPE and so gets the write error instead
    // of the signal.
    closed.closed_pipe = true;
    const Outcome quiet = cli_test::run(args, closed);
    EXPECT_EQ(quiet.status, -1) << args.back() << ": " << quiet.err;
    EXPECT_EQ(quiet.signal, SIGPIPE) << args.back();
    EXPECT_EQ(quiet.err, "") << args.back();

    closed.ignore_sigpipe = true;
    const Outcome refused = cli_test::run(args, closed);
    EXPECT_EQ(refused.status, 1) << args.back();
    EXPECT_EQ(refused.err, "vantrel3: cannot write standard output: Broken pipe\n") << args.back();
  }
}

TEST(Program, ReadsItsInputsUpToALimit) {
  const Scratch scratch("limits");
  const std::string img = (scratch / "out.img").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Two script files of 700 KB: each one fits, together they do not; nor do
  // one of them and three parts of 120 KB, nor nine such parts. A file of exactly the limit
  // is taken.
  const std::string comment = "# " + std::string(700'000, '-') + "\n";
  spill(scratch / "a.keys", comment);
  spill(scratch / "b.keys", comment);
  const std::string visit = std::string(kVisit) + "\n";
  spill(scratch / "limit.keys",
        visit + "#" + std::string((1 << 20) - visit.size() - 2, '-') + "\n");
  // The sum is the visit, one "#", the dashes and a line feed. The 2 taken off the count of dashes
  // stands for the "#" and the line feed, so the file has exactly 1,048,576 bytes.
  ASSERT_EQ(cli_test::fs::file_size(scratch / "limit.keys"), 1u << 20);
  const std::string too_long = "vantrel3: the key script is longer than 1048576 bytes, its limit\n";
  // A command-line argument is at most 128 KB.
  const std::string part = "# " + std::string(120'000, '-');
  std::vector<std::string> nine_parts = {"--headless"};
  for (int i = 0; i < 9; ++i) nine_parts.insert(nine_parts.end(), {"--keys", part});
  const std::vector<std::string> file_and_parts = {
      "--headless", "--script", (scratch / "a.keys").string(), "--keys", part, "--keys", part,
      "--keys",     part};
  // /dev/zero never ends, so those two cases can only finish if reading stops at the limit; a
  // program that first read all of its input would run on until memory was gone.
  const Case cases[] = {
      {{"--headless", "--script", "/dev/zero"},
       1,
       "vantrel3: cannot read /dev/zero: longer than 1048576 bytes, the limit of a key script\n"},
      {{"--import-bin", "title", "/dev/zero", img},
       1,
       "vantrel3: cannot read /dev/zero: longer than 1048576 bytes, the limit of a .bin "
       "picture\n"},
      {{"--headless", "--script", (scratch / "a.keys").string(), "--script",
        (scratch / "b.keys").string()},
       1,
       too_long},
      {file_and_parts, 1, too_long},
      {nine_parts, 1, too_long},
      {{"--headless", "--script", (scratch / "limit.keys").string()}, 0, ""},
  };
  for (const Case& c : cases) {
    const Outcome r = cli_test::run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[2].substr(0, 40);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_NE(r.out.find("thanks for reading"), std::string::npos) << "the run took the script";
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
  // No out.img: the import that was refused for its length wrote nothing.
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"a.keys", "b.keys", "limit.keys"}));
}

TEST(Program, AScriptFileMayStartWithAByteOrderMark) {
  const Scratch scratch("bom");
  // The three bytes are the UTF-8 form of the mark. They stand directly before the first word of
  // the script, which would not be recognised if they were taken as part of it.
  spill(scratch / "visit.keys", "\xEF\xBB\xBF" + std::string(kVisit) + "\n");
  const Outcome r = cli_test::run({"--headless", "--script", (scratch / "visit.keys").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("thanks for reading"), std::string::npos);
}

// A long run keeps only the screen it is asked for: its memory does not grow
// with virtual time (each frame kept was some 5 KB).
TEST(Program, ALongRunHoldsNoMoreMemoryThanAShortOne) {
  const Outcome r = cli_test::run({"--headless", "--keys", "at 200000 tap Space"});
  // One key is not enough to finish, so the script runs out and the status is 3; what counts is
  // that frame 200000 was reached on the way.
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_LT(r.peak_kb, 200'000) << "200000 frames of 5 KB would be 1 GB";
}

TEST(HeadlessBin, OfAFrameHoldsTheScreenTheTextShows) {
  const Scratch scratch("frame");
  // Frame 200 falls between the taps at 60 and 230, and frame 700 comes after the last tap at 620,
  // so two different stages of the run are compared.
  for (const char* frame : {"200", "700"}) {
    const std::string bin = (scratch / "frame.bin").string();
    const Outcome text =
        cli_test::run({"--headless", "--keys", kVisit, "--frame", frame, "--attributes"});
    ASSERT_EQ(text.status, 0) << text.err;
    const Outcome r =
        cli_test::run({"--headless", "--keys", kVisit, "--frame", frame, "--bin", bin});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "the file instead of the text";
    const bin_text::ReadResult read = bin_text::read(slurp(bin), bin);
    ASSERT_EQ(read.error, "");
    // A whole screen of 25 rows, 2000 cells, where the built-in images have row counts of their
    // own.
    ASSERT_EQ(read.cells.size(), 80u * 25);
    pc::Frame shown;
    pc::put_cells(shown.cells.data(), read.cells.data(), pc::SCREEN_CELLS);
    // The cells are put back into a frame and printed with the same functions as the headless
    // text, so one comparison covers the characters and the attributes of the whole screen.
    EXPECT_EQ(headless::screen_text(shown) + headless::screen_attributes(shown), text.out) << frame;
    ASSERT_TRUE(read.sauce);
    EXPECT_EQ(read.sauce->title, std::string("frame ") + frame);
    EXPECT_EQ(read.sauce->flags & 1, 0) << "the show keeps bit 7 as blink";
  }
}

}  // namespace
