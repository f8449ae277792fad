#include <gtest/gtest.h>

#include <vector>

#include "tests/support/dac_watch.h"
#include "tests/support/run.h"

namespace {

using pc::Machine;
using pc::Rgb;

// Runs port accesses on a fresh PC; returns what the reads gave.
std::vector<int> ports(const std::function<void(std::vector<int>&)>& code,
                       std::source_location where = std::source_location::current()) {
  std::vector<int> reads;
  test_run::run([&] { code(reads); }, {}, where);
  return reads;
}

TEST(Dac, PowersOnWithTheTextModeColours) {
  test_run::run([] {
    const pc::Vga& vga = Machine::get().vga();
    const Rgb expected[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                              {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                              {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                              {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(vga.text_color(c), expected[c]) << "colour " << c;
  });
}

TEST(Dac, WritesAutoIncrementAndAreMaskedToSixBits) {
  test_run::run([] {
    test_run::DacWatch watch;
    out_byte(0x3C8, 0x10);
    for (uint8_t v : {1, 2, 3, 0xFF, 0x40, 0x7F}) out_byte(0x3C9, v);
    auto& dac = Machine::get().vga().dac();
    EXPECT_EQ(dac[0x10], (Rgb{1, 2, 3}));
    EXPECT_EQ(dac[0x11], (Rgb{63, 0, 63}));
    EXPECT_EQ(in_byte(0x3C8), 0x12);
    const auto& touched = watch.touched;
    EXPECT_EQ(touched.count(), 2u);
    EXPECT_TRUE(touched[0x10] && touched[0x11]);
  });
}

TEST(Dac, ReadsAutoIncrementAcrossRegisters) {
  const std::vector<int> reads = ports([](std::vector<int>& r) {
    out_byte(0x3C7, 0x3E);
    for (int i = 0; i < 6; ++i) r.push_back(in_byte(0x3C9));
  });
  EXPECT_EQ(reads, (std::vector<int>{63, 63, 21, 63, 63, 63}));
}

TEST(Dac, ReadIndexAfterAWriteIndexDropsThePartialColour) {
  test_run::run([] {
    out_byte(0x3C8, 5);
    out_byte(0x3C9, 1);
    out_byte(0x3C9, 2);  // two of three components
    out_byte(0x3C7, 7);
    EXPECT_EQ(in_byte(0x3C9), 42);
    EXPECT_EQ(in_byte(0x3C9), 42);
    EXPECT_EQ(in_byte(0x3C9), 42);
    EXPECT_EQ(in_byte(0x3C7), 0x03);  // read mode
    EXPECT_EQ(Machine::get().vga().dac()[5], (Rgb{42, 0, 42}));
    // A write index starts a fresh colour.
    out_byte(0x3C8, 5);
    out_byte(0x3C9, 9);
    out_byte(0x3C9, 8);
    out_byte(0x3C9, 7);
    EXPECT_EQ(Machine::get().vga().dac()[5], (Rgb{9, 8, 7}));
  });
}

TEST(AttributeController, ColoursResolveThroughItsPaletteRegisters) {
  test_run::run([] {
    pc::Vga& vga = Machine::get().vga();
    EXPECT_EQ(vga.palette()[6], 0x14);
    out_byte(0x3C8, 0x14);
    for (uint8_t v : {10, 20, 30}) out_byte(0x3C9, v);
    EXPECT_EQ(vga.text_color(6), (Rgb{10, 20, 30}));
    EXPECT_EQ(vga.dac()[6], (Rgb{42, 42, 0}));  // untouched: colour 6 is not DAC 6
    (void)in_byte(0x3DA);                       // resets the index/data flip-flop
    out_byte(0x3C0, 0x06);
    out_byte(0x3C0, 0x06);
    EXPECT_EQ(vga.text_color(6), (Rgb{42, 42, 0}));
  });
}

// A palette register holds six bits (rgbRGB): the two above them are dropped.
TEST(AttributeController, PaletteRegistersKeepSixBits) {
  const struct {
    uint8_t written, kept;
  } cases[] = {{0x14, 0x14}, {0x20, 0x20}, {0x3F, 0x3F}, {0x7A, 0x3A}, {0xFF, 0x3F}};
  for (const auto& c : cases) {
    test_run::run([&] {
      (void)in_byte(0x3DA);
      out_byte(0x3C0, 0x26);  // palette register 6, the screen left on
      out_byte(0x3C0, c.written);
      EXPECT_EQ(Machine::get().vga().palette()[6], c.kept) << std::hex << int{c.written};
    });
  }
}

// Bit 3 of the mode control register (index 10h) chooses blinking over
// bright backgrounds; its other bits (bit 2, line graphics, among them) do not.
TEST(AttributeController, BlinkIsBitThreeOfTheModeControlRegister) {
  const struct {
    uint8_t mode_control;
    bool blink;
  } cases[] = {{0x0C, true},  {0x08, true},  {0x04, false},
               {0x00, false}, {0xF7, false}, {0xFF, true}};
  for (const auto& c : cases) {
    test_run::run([&] {
      (void)in_byte(0x3DA);
      out_byte(0x3C0, 0x30);  // index 10h, the screen left on (bit 5)
      out_byte(0x3C0, c.mode_control);
      EXPECT_EQ(Machine::get().vga().blink_enabled(), c.blink) << std::hex << int{c.mode_control};
    });
  }
}

// An attribute byte's colours: bits 4-6 or 4-7 the background as the blink is
// on or off; bit 7 hides a blinking foreground only in the dark phase.
TEST(AttributeController, AttributeBytesDecodeAsTheBlinkBitSays) {
  const struct {
    uint8_t attribute;
    bool blink_enabled;
    bool lit;
    int foreground, background;
    bool hidden;
    int dots;
  } cases[] = {
      {0x1E, true, true, 0x0E, 1, false, 0x0E},  {0x1E, true, false, 0x0E, 1, false, 0x0E},
      {0x9E, true, true, 0x0E, 1, false, 0x0E},  {0x9E, true, false, 0x0E, 1, true, 1},
      {0x9E, false, true, 0x0E, 9, false, 0x0E}, {0x9E, false, false, 0x0E, 9, false, 0x0E},
      {0xF0, true, false, 0, 7, true, 7},        {0xF0, false, false, 0, 15, false, 0},
      {0x07, false, false, 7, 0, false, 7},
  };
  for (const auto& c : cases) {
    const pc::CellColors got = pc::cell_colors(c.attribute, c.blink_enabled, c.lit);
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.attribute} << " blink "
                                      << c.blink_enabled << " lit " << c.lit);
    EXPECT_EQ(got.foreground, c.foreground);
    EXPECT_EQ(got.background, c.background);
    EXPECT_EQ(got.hidden, c.hidden);
    EXPECT_EQ(got.dots(), c.dots);
    EXPECT_EQ(pc::cell_blinks(c.attribute, c.blink_enabled),
              c.blink_enabled && c.attribute >= 0x80);
  }
}

}  // namespace

// INT 10h 01h: the data area keeps the shape asked for; the CRTC gets it in
// lines of the 16-line font, as a VGA BIOS's cursor emulation puts it.
struct ShapeCase {
  uint16_t asked;
  uint16_t crtc;  // 0Ah in the high byte
};

TEST(VideoBios, CursorShapeGoesToTheCrtcInLinesOfTheSixteenLineFont) {
  const ShapeCase cases[] = {
      {0x0607, 0x0D0E},                    // the normal underline: lines 13-14
      {0x0707, 0x0E0E},                    // a one-line underline keeps its height
      {0x0507, 0x0C0E},                    // three lines
      {0x0407, 0x080F},                    // the lower half: from line 8 to the bottom
      {0x0007, 0x000F},                    // the CGA's full block fills the cell
      {0x0001, 0x0001},                    // top lines only: no CGA shape to scale
      {0x0D0E, 0x0D0E},                    // already in the 16-line cell
      {0x000F, 0x000F}, {0x0706, 0x0706},  // start after end: nothing shown, as it stands
      {0x2000, 0x2000},                    // hidden (bit 5), as it stands
      {0x2607, 0x2607},
  };
  for (const ShapeCase& c : cases) {
    test_run::run([&] {
      Registers r{};
      r.ax = 0x0100;
      r.cx = c.asked;
      software_interrupt(0x10, r);
      const pc::Vga& vga = Machine::get().vga();
      EXPECT_EQ(vga.crtc(0x0A) << 8 | vga.crtc(0x0B), c.crtc) << std::hex << c.asked;
      EXPECT_EQ(peek_word(BIOS_DATA_SEGMENT, 0x60), c.asked) << std::hex << c.asked;
      r = Registers{};
      r.ax = 0x0300;
      software_interrupt(0x10, r);
      EXPECT_EQ(r.cx, c.asked) << std::hex << c.asked;
    });
  }
}

TEST(VideoBios, PowersOnWithTheNormalCursorOnLinesThirteenAndFourteen) {
  test_run::run([] {
    const pc::Vga& vga = Machine::get().vga();
    EXPECT_EQ(vga.crtc(0x0A) << 8 | vga.crtc(0x0B), 0x0D0E);
    EXPECT_EQ(peek_word(BIOS_DATA_SEGMENT, 0x60), 0x0607);
  });
}
