// The .img reader and writer, and the converter as the build runs it.
#include "images/image_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using image_source::Kind;

// A sound source of the given image, blank cells in light grey, with the
// footer's bar slot in place; line 1 is the header, glyph row 1 is line 3.
std::vector<std::string> sound_lines(Kind kind, int rows) {
  // The three layers follow the header in a fixed order, each with a heading line and then its
  // rows. The line numbers in the table of broken images are counted from this layout, so a line
  // added here shifts them.
  std::vector<std::string> lines{"vantrel image " + std::string(image_source::kind_name(kind))};
  const std::string blank(80, ' ');
  lines.push_back("[glyphs]");
  for (int row = 1; row <= rows; ++row) {
    std::string glyphs = blank;
    // The slot is 27 cells, 25 bars between two brackets, from offset 5 to 31, which the messages
    // call columns 6 to 32.
    if (kind == Kind::footer && row == 3) glyphs.replace(5, 27, "(" + std::string(25, '=') + ")");
    // The mark after the 80 cells makes the end of a row visible, so blanks trimmed from it can be
    // told from a complete row.
    lines.push_back(glyphs + "|");
  }
  lines.push_back("[foreground]");
  for (int row = 1; row <= rows; ++row) {
    std::string colours(80, '7');
    // Only the two brackets are bright. With the background of 0 they come to 0Fh, and the bars
    // between them stay 07h.
    if (kind == Kind::footer && row == 3) colours[5] = colours[31] = 'F';
    lines.push_back(colours + "|");
  }
  lines.push_back("[background]");
  for (int row = 1; row <= rows; ++row) lines.push_back(std::string(80, '0') + "|");
  return lines;
}

// The last line gets its newline too.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

struct Broken {
  const char* what;
  Kind kind;
  int rows;
  int line;           // 1-based line to change, 0 to drop nothing
  int column;         // 1-based column of that line to overwrite, 0: replace the line
  std::string patch;  // UTF-8
  std::string message;
};

// Line numbers for a 4-row footer: glyphs 3-6, foreground 8-11, background 13-16.
const Broken kBroken[] = {
    {"short row", Kind::footer, 4, 4, 0, std::string(79, ' ') + "|",
     "t.img:4: glyphs row 2, column 80: row is 79 cells wide, expected 80"},
    {"long row", Kind::footer, 4, 9, 0, std::string(82, '7') + "|",
     "t.img:9: foreground row 2, column 81: row is 82 cells wide, expected 80"},
    {"trimmed end", Kind::footer, 4, 13, 0, std::string(80, '0'),
     "t.img:13: background row 1, column 81: row must end with '|' after its 80 cells"},
    {"no such glyph", Kind::footer, 4, 6, 10, "\u20AC",
     "t.img:6: glyphs row 4, column 10: U+20AC has no CP437 code"},
    {"tab", Kind::footer, 4, 3, 1, "\t",
     "t.img:3: glyphs row 1, column 1: U+0009 has no CP437 code"},
    {"bad UTF-8", Kind::footer, 4, 3, 2, "\xC3",
     "t.img:3: glyphs row 1, column 2: malformed UTF-8"},
    {"foreground not hex", Kind::footer, 4, 8, 40, "G",
     "t.img:8: foreground row 1, column 40: 'G' is not a colour (0-F)"},
    {"background not a colour", Kind::footer, 4, 16, 80, "x",
     "t.img:16: background row 4, column 80: 'x' is not a colour (0-7)"},
    {"blink", Kind::footer, 4, 14, 33, "9",
     "t.img:14: background row 2, column 33: background '9' sets bit 7 (blink)"},
    {"bar slot glyph", Kind::footer, 4, 5, 12, "-",
     "t.img:5: row 3, column 12: bar slot needs '=' in 07h, found '-' in 07h"},
    {"bar slot colour", Kind::footer, 4, 10, 32, "7",
     "t.img:5: row 3, column 32: bar slot needs ')' in 0Fh, found ')' in 07h"},
    {"bar slot background", Kind::footer, 4, 15, 6, "4",
     "t.img:5: row 3, column 6: bar slot needs '(' in 0Fh, found '(' in 4Fh"},
    {"title row missing", Kind::title, 22, 0, 0, "", "t.img:2: glyphs: 22 rows, expected 23"},
    {"end row too many", Kind::end, 17, 0, 0, "", "t.img:2: glyphs: 17 rows, expected 16"},
    {"short document", Kind::document_2, 19, 0, 0, "",
     "t.img:2: glyphs: 19 rows; a document needs at least 20"},
    {"document wrong length", Kind::document_3, 133, 0, 0, "",
     "t.img:2: glyphs: 133 rows, expected 134"},
    {"column 80 glyph", Kind::document_1, 89, 3 + 39, 80, "#",
     "t.img:42: row 40, column 80: column 80 must be blank, found '#' in 07h"},
    {"column 80 background", Kind::document_1, 89, 2 + 89 + 1 + 89 + 1 + 89, 80, "4",
     "t.img:91: row 89, column 80: column 80 must be blank, found ' ' in 47h"},
    {"unknown image", Kind::footer, 4, 1, 0, "vantrel image sidebar",
     "t.img:1: unknown image 'sidebar'"},
    {"no header", Kind::footer, 4, 1, 0, "[glyphs]", "t.img:1: expected 'vantrel image <name>'"},
    {"layer missing", Kind::footer, 4, 7, 0, "[colours]", "t.img:7: expected [foreground]"},
};

std::string broken_text(const Broken& b) {
  std::vector<std::string> lines = sound_lines(b.kind, b.rows);
  if (b.line > 0) {
    std::string& line = lines[b.line - 1];
    if (b.column == 0) {
      line = b.patch;
    } else {
      // Columns count characters; every sound fixture line is ASCII.
      line.replace(b.column - 1, 1, b.patch);
    }
  }
  return join(lines);
}

TEST(ImageSource, RefusesMalformedImagesSayingWhereAndWhat) {
  // A refusal means both that no image comes back and that the error matches to the letter.
  for (const Broken& b : kBroken) {
    const auto result = image_source::parse(broken_text(b), "t.img");
    EXPECT_FALSE(result.image) << b.what;
    EXPECT_EQ(result.error, b.message) << b.what;
  }
}

// Shows that the fixtures are good before they are broken, so a refusal in the test above comes
// from the fault put in and not from the fixture. Going through the kinds by number needs their
// values to run from 0 without a gap.
TEST(ImageSource, AcceptsTheSoundFixtures) {
  for (int k = 0; k < image_source::KIND_COUNT; ++k) {
    const Kind kind = static_cast<Kind>(k);
    const auto result =
        image_source::parse(join(sound_lines(kind, image_source::rows_of(kind))), "t.img");
    ASSERT_TRUE(result.image) << result.error;
    EXPECT_EQ(result.image->cells.size(), size_t(image_source::rows_of(kind) * 80));
  }
}

// Every code and every attribute without the blink bit survives the text.
TEST(ImageSource, WriterRoundTripsEveryCodeAndColour) {
  // This kind is used because the pattern below fills column 80 as well: cell 79 gets code 41, a
  // closing bracket, which document_1 would refuse there.
  image_source::Image image{Kind::document_2, std::vector<Cell>(DOCUMENT_2_ROWS * 80)};
  for (size_t i = 0; i < image.cells.size(); ++i) {
    // Since 7 and 256 share no factor, the codes go through all 256 values before they repeat;
    // cell 37, for one, wraps from 259 to 3. The attribute runs from 0 to 127 and so never sets
    // bit 7.
    image.cells[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i % 128)};
  }
  const std::string text = image_source::write(image);
  const auto back = image_source::parse(text, "round.img");
  ASSERT_TRUE(back.image) << back.error;
  ASSERT_EQ(back.image->cells.size(), image.cells.size());
  for (size_t i = 0; i < image.cells.size(); ++i) {
    ASSERT_EQ(back.image->cells[i].character, image.cells[i].character) << i;
    ASSERT_EQ(back.image->cells[i].attribute, image.cells[i].attribute) << i;
  }
  // Writing what was read gives the same text again, so the writer has one form for an image.
  EXPECT_EQ(image_source::write(*back.image), text);
}

// Cells that come from elsewhere (an imported dump) get the same checks.
TEST(ImageSource, CheckFindsFaultsInCellsBuiltElsewhere) {
  image_source::Image image{Kind::document_1,
                            std::vector<Cell>(DOCUMENT_1_ROWS * 80, Cell{' ', 0x07})};
  EXPECT_EQ(image_source::check(image, "d.bin"), "");
  // Counted from 0 this is row 4, column 9; the message counts from 1 and says row 5, column 10.
  image.cells[4 * 80 + 9].attribute = 0x8F;
  EXPECT_EQ(image_source::check(image, "d.bin"),
            "d.bin: row 5, column 10: attribute 8Fh sets bit 7 (blink)");
  // The first fault is taken back before the next is made, so the second message can only come
  // from column 80. Bright white on black is allowed here, as just the blink bit was wrong.
  image.cells[4 * 80 + 9].attribute = 0x0F;
  // The cell at row 89, column 80. Its code 01h appears in the message as the character it shows
  // on screen.
  image.cells[88 * 80 + 79].character = 0x01;
  EXPECT_EQ(image_source::check(image, "d.bin"),
            "d.bin: row 89, column 80: column 80 must be blank, found '\u263A' in 07h");
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The committed sources are in the writer's own form, so a .bin imported and
// written back lines up with them in a diff.
TEST(ImageSource, CommittedSourcesAreInTheWritersForm) {
  for (const char* name : {"footer", "title", "document_1", "document_2", "document_3", "end"}) {
    const std::string text = read(std::filesystem::path(IMAGES_DIR) / (std::string(name) + ".img"));
    const auto result = image_source::parse(text, name);
    // This has to hold before the texts are cut at the header: a text without one would make the
    // cut below throw.
    ASSERT_TRUE(result.image) << result.error;
    const std::string written = image_source::write(*result.image);
    // Comment lines above the header are the author's own.
    const auto body = [](const std::string& s) { return s.substr(s.find("vantrel image")); };
    EXPECT_EQ(body(written), body(text)) << name;
  }
}

// Runs a shell command and gives its exit status, or -1 when it did not exit by itself, as when a
// signal ended it. The raw value from system packs both, so it cannot be compared with 1 directly.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ImageConvert, BrokenImageStopsTheBuildAndLeavesNoOutput) {
  const std::filesystem::path dir = TEST_WORK_DIR;
  const auto broken = dir / "broken_footer.img";
  const auto output = dir / "should_not_exist.cpp";
  const auto log = dir / "convert.log";
  // An output left by an earlier run would make the check for its absence fail.
  std::filesystem::remove(output);
  // Entry 9 is the footer with a wrong glyph in the bar slot, whose message is repeated below with
  // the real path. The unnamed stream closes at the end of this statement, so the file is complete
  // before the converter reads it.
  std::ofstream(broken) << broken_text(kBroken[9]);
  std::string command = std::string(IMAGE_CONVERT) + " -o " + output.string();
  // The five other images are sound and the broken one stands in for the footer, so it is the only
  // reason to stop.
  for (const char* name : {"title", "document_1", "document_2", "document_3", "end"}) {
    command += " " + std::string(IMAGES_DIR) + "/" + name + ".img";
  }
  command += " " + broken.string() + " 2> " + log.string();
  EXPECT_EQ(run(command), 1);
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(read(log), broken.string() +
                           ":5: row 3, column 12: bar slot needs '=' in 07h, found '-' in 07h\n");
}

// A disk that fills up while the converter writes: an error, and neither
// the output nor its temporary file is left for the build to take.
TEST(ImageConvert, AFullDiskIsAnErrorAndLeavesNoFile) {
  const std::filesystem::path dir = std::filesystem::path(TEST_WORK_DIR) / "full_disk";
  // The folder starts empty, because the test ends by listing all that is in it.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto log = dir / "convert.log";
  // Going over the size limit normally ends a process by SIGXFSZ. With the signal ignored, which
  // exec preserves, the write fails with an error instead, and the converter gets the chance to
  // report it and clean up.
  std::string command = "trap '' XFSZ; ulimit -f 8; exec " + std::string(IMAGE_CONVERT) + " -o " +
                        (dir / "store.cpp").string();
  for (const char* name : {"footer", "title", "document_1", "document_2", "document_3", "end"}) {
    command += " " + std::string(IMAGES_DIR) + "/" + name + ".img";
  }
  // The limit is set in a shell of its own, so it does not reach the test program or the commands
  // it runs later.
  EXPECT_EQ(run("sh -c \"" + command + " 2> " + log.string() + "\""), 1);
  EXPECT_EQ(read(log), "vantrel_image_convert: cannot write " + (dir / "store.cpp").string() +
                           ": File too large\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    left.push_back(entry.path().filename().string());
  }
  // The log is the one file the test itself makes here, so anything more was left by the
  // converter.
  EXPECT_EQ(left, std::vector<std::string>{"convert.log"});
}

// The converter writes by the program's file rules: into a FIFO, through a
// symbolic link to what it names, never through a name that stood beside the
// output before, under the longest name a file system takes; and what it
// repeats of a bad input or name cannot drive the terminal.
TEST(ImageConvert, WritesByTheProgramsFileRules) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TEST_WORK_DIR) / "file_rules";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string images;
  for (const char* name : {"footer", "title", "document_1", "document_2", "document_3", "end"}) {
    images += " " + std::string(IMAGES_DIR) + "/" + name + ".img";
  }
  const std::string convert = std::string(IMAGE_CONVERT) + " -o ";
  const auto log = dir / "log";
  // An ordinary write comes first. Its result is what the files of the cases below are compared
  // with.
  ASSERT_EQ(run(convert + (dir / "plain.cpp").string() + images), 0);
  const std::string store = read(dir / "plain.cpp");
  ASSERT_NE(store.find("const Cell image_store["), std::string::npos);

  // A way the output name can stand in the folder beforehand, and what must hold once the
  // converter has written to it.
  const struct Case {
    const char* what;
    std::string setup;   // shell lines, run in dir
    std::string output;  // the name given to -o
    std::string check;   // shell lines, run in dir after, that must succeed
  } cases[] = {
      {"a FIFO",
       // The reader gives up after a while, should the converter never open the FIFO.
       "mkfifo out.fifo && (timeout 30 cat out.fifo >through-fifo 2>/dev/null </dev/null &)",
       "out.fifo",
       "for i in $(seq 300); do cmp -s through-fifo plain.cpp && break; sleep 0.1; done; "
       "test -p out.fifo && cmp through-fifo plain.cpp"},
      {"a symbolic link", "echo old > real.cpp && ln -s real.cpp link.cpp", "link.cpp",
       "test -L link.cpp && cmp real.cpp plain.cpp"},
      {"a link planted where a temporary might go",
       "echo victim > victim && ln -s victim planted.cpp.tmp && for x in 0 1 2 3 4 5 6 7 8 9; do "
       "ln -s victim .planted.cpp.$x$x$x$x$x$x; done",
       "planted.cpp", "test \"$(cat victim)\" = victim && cmp planted.cpp plain.cpp"},
      {"a 255-byte name", "", std::string(255, 'n'), "cmp " + std::string(255, 'n') + " plain.cpp"},
  };
  // The FIFO must still be one afterwards, and the link still a link, so neither may be replaced
  // by a new file. The name of 255 bytes leaves no room for a suffix, so a temporary file cannot
  // be named by adding to it.
  for (const Case& c : cases) {
    // An empty setup becomes true, since the shell refuses a line that ends in &&.
    ASSERT_EQ(run("cd " + dir.string() + " && " + (c.setup.empty() ? "true" : c.setup)), 0)
        << c.what;
    EXPECT_EQ(run(convert + (dir / c.output).string() + images + " 2> " + log.string()), 0)
        << c.what << ": " << read(log);
    // For the FIFO the reader works in the background and may finish after the converter, so its
    // check tries up to 300 times, 0.1 seconds apart, before the final comparison decides.
    EXPECT_EQ(run("cd " + dir.string() + " && " + c.check), 0) << c.what;
  }
  // Nothing else was left in the folder: no temporary, no stray file.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // The ten planted links are passed over here; the other names the cases made are in the
    // expected list.
    if (!entry.path().filename().string().starts_with(".planted.cpp.")) {
      left.push_back(entry.path().filename().string());
    }
  }
  // A directory is listed in no particular order, so both lists are sorted before they are
  // compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {
      std::string(255, 'n'), "link.cpp",  "log",      "out.fifo",     "planted.cpp",
      "planted.cpp.tmp",     "plain.cpp", "real.cpp", "through-fifo", "victim"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);

  // A command line that must fail: status 2 for wrong usage, 1 for a file that cannot be read,
  // accepted or written. The message stays empty for status 2, where only the start of the usage
  // text is checked.
  const struct Fault {
    std::string arguments;
    int status;
    std::string message;
  } faults[] = {
      {"-o ''" + images, 2, ""},
      {"--check /dev/zero", 1,
       "vantrel_image_convert: cannot read /dev/zero: longer than 1048576 bytes, the limit of an "
       "image source\n"},
      {"--check " + (dir / "bad.img").string(), 1,
       (dir / "bad.img").string() + ":1: unknown image '\\x1B]0;x\\x07\\x1B[31m'\n"},
      {"-o " + (dir / "no" / "such.cpp").string() + images, 1,
       "vantrel_image_convert: cannot write " + (dir / "no" / "such.cpp").string() +
           ": No such file or directory\n"},
  };
  // Written after the folder was listed, so it is not among the names compared above. The control
  // bytes are real ones here, and the expected message has them spelled out as text.
  std::ofstream(dir / "bad.img") << "vantrel image \x1b]0;x\x07\x1b[31m\n";
  for (const Fault& f : faults) {
    // The log is written anew for each command, so it holds the output of this one alone. Reading
    // /dev/zero would never end, and its case passes only because the converter stops at its
    // limit.
    EXPECT_EQ(run(std::string(IMAGE_CONVERT) + " " + f.arguments + " 2> " + log.string()), f.status)
        << f.arguments;
    if (f.status == 2) {
      EXPECT_TRUE(read(log).starts_with("usage: ")) << read(log);
    } else {
      EXPECT_EQ(read(log), f.message);
    }
  }
}

// Only the title is given. The log is searched for the footer's name and not compared as a whole,
// so other text around it does not matter.
TEST(ImageConvert, MissingImageIsNamed) {
  const std::filesystem::path dir = TEST_WORK_DIR;
  const auto log = dir / "convert_missing.log";
  const std::string command = std::string(IMAGE_CONVERT) + " -o " + (dir / "x.cpp").string() + " " +
                              IMAGES_DIR + "/title.img 2> " + log.string();
  EXPECT_EQ(run(command), 1);
  EXPECT_NE(read(log).find("no image footer given"), std::string::npos) << read(log);
}

}  // namespace
