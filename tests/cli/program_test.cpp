// vantrel3 run as a program: help, version, refusals, exit statuses, and the
// .bin export and import with the files they leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/bin_text.h"
#include "frontends/headless/headless.h"
#include "images/screen_image.h"
#include "run.h"

namespace {

using cli_test::Outcome;
using cli_test::Scratch;
using cli_test::slurp;
using cli_test::spill;

const char* kVisit = "at 60 tap Space at 230 tap Esc at 380 tap Esc at 620 tap Esc";

struct Image {
  const char* name;
  ScreenImage cells;
  int rows;
};
const Image kImages[] = {
    {"footer", footer_image, FOOTER_ROWS},       {"title", title_image, TITLE_ROWS},
    {"document_1", document_1, DOCUMENT_1_ROWS}, {"document_2", document_2, DOCUMENT_2_ROWS},
    {"document_3", document_3, DOCUMENT_3_ROWS}, {"end", end_image, END_ROWS},
};

uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(bytes[at + i]);
  return n;
}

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
  EXPECT_EQ(cli_test::run({"--headless", "--keys", "tap A", "-h"}).out, help.out);

  const Outcome version = cli_test::run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vantrel3 " EXPECTED_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST(Program, ABadCommandLineIsOneLineAndStatus2WithNothingStarted) {
  const Scratch scratch("bad-command-line");
  const std::string bin = (scratch / "c.bin").string();
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--window", "extra"},
      {"--headless", "--frame", "x"},
      {"--headless", "--keys", "jump 4"},
      {"--export-bin", "cover", bin},
      {"--export-bin", "title", bin, "--frame", "3"},
  };
  for (const auto& args : cases) {
    const Outcome r = cli_test::run(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << r.err;
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_TRUE(r.err.starts_with("vantrel3: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with(" (see vantrel3 --help)\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_TRUE(scratch.names().empty());
}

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
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("\nthanks for reading vantrel#3 the final issue!"), std::string::npos)
          << r.out;
    }
  }
}

TEST(Export, EachImageIsTheBuiltCellsThenTheEndMarkAndItsSauceRecord) {
  const Scratch scratch("export");
  for (const Image& image : kImages) {
    const std::string path = (scratch / (std::string(image.name) + ".bin")).string();
    const Outcome r = cli_test::run({"--export-bin", image.name, path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string bin = slurp(path);
    const size_t data = static_cast<size_t>(image.rows) * 160;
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
    EXPECT_TRUE(date.substr(4, 2) >= "01" && date.substr(4, 2) <= "12") << date;
    EXPECT_TRUE(date.substr(6, 2) >= "01" && date.substr(6, 2) <= "31") << date;
    EXPECT_EQ(le32(sauce, 90), data) << image.name;
    EXPECT_EQ(sauce[94], 5) << "data type BinaryText";
    EXPECT_EQ(sauce[95], 40) << "80 columns";
    EXPECT_EQ(sauce.substr(96, 8), std::string(8, '\0')) << "TInfo1-4";
    EXPECT_EQ(sauce[104], 0) << "comments";
    EXPECT_EQ(sauce[105], 0b01100) << "no iCE colours, 9-pixel letters, legacy aspect";
    EXPECT_EQ(sauce.substr(106), padded("IBM VGA", 22, '\0'));
  }
  // The same art gives the same file, whatever the day.
  const Outcome again = cli_test::run({"--export-bin", "end", (scratch / "again.bin").string()});
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(slurp(scratch / "again.bin"), slurp(scratch / "end.bin"));
}

TEST(Import, AnExportOfEachImageGivesBackItsSourceFile) {
  const Scratch scratch("round-trip");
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

// A sound footer .bin, and the same with `bytes` written at `at`.
std::string footer_bin() {
  return bin_text::write(footer_image, FOOTER_ROWS * 80, "footer", {"a", "g", "20261223"});
}
std::string patched(size_t at, const std::string& bytes) {
  std::string bin = footer_bin();
  bin.replace(at, bytes.size(), bytes);
  return bin;
}

TEST(Import, RefusesMalformedFilesAndWritesNothing) {
  constexpr size_t kRecord = 641;  // 4 rows of 160 bytes, then the end mark
  const std::string good = footer_bin();
  std::string bar_broken = good;
  bar_broken[2 * 160 + 5 * 2] = 'X';  // row 3, column 6: the bar's '('
  std::string title = bin_text::write(title_image, TITLE_ROWS * 80, "title", {"", "", ""});
  struct Case {
    std::string bin;
    std::string error;
  };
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

TEST(Output, AFileIsReplacedWholeOrNotAtAll) {
  const Scratch scratch("replace");
  const std::string img = (scratch / "end.img").string(), bin = (scratch / "end.bin").string();
  spill(img, "before\n");
  ASSERT_EQ(cli_test::run({"--export-bin", "end", bin}).status, 0);
  // A refusal leaves the old file; a good import replaces it.
  EXPECT_EQ(cli_test::run({"--import-bin", "title", bin, img}).status, 1);
  EXPECT_EQ(slurp(img), "before\n");
  ASSERT_EQ(cli_test::run({"--import-bin", "end", bin, img}).status, 0);
  EXPECT_EQ(slurp(img), slurp(std::string(IMAGES_DIR) + "/end.img"));
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"end.bin", "end.img"}));

  // Where nothing can be written, the fault names the file asked for; a
  // folder in the way fails only at the rename, and the temporary file goes.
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
    EXPECT_EQ(r.err.find(c.file + "."), std::string::npos) << "names a temporary: " << r.err;
  }
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"end.bin", "end.img", "folder"}));
  EXPECT_TRUE(cli_test::fs::is_empty(folder));
}

TEST(HeadlessBin, OfAFrameHoldsTheScreenTheTextShows) {
  const Scratch scratch("frame");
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
    ASSERT_EQ(read.cells.size(), 80u * 25);
    pc::Frame shown;
    std::memcpy(shown.text.data(), read.cells.data(), shown.text.size());
    EXPECT_EQ(pc::screen_text(shown) + pc::screen_attributes(shown), text.out) << frame;
    ASSERT_TRUE(read.sauce);
    EXPECT_EQ(read.sauce->title, std::string("frame ") + frame);
    EXPECT_EQ(read.sauce->flags & 1, 0) << "the show keeps bit 7 as blink";
  }
}

}  // namespace
