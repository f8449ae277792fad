#include <gtest/gtest.h>

#include <vector>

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
    Machine::get().vga().clear_dac_touched();
    out_byte(0x3C8, 0x10);
    for (uint8_t v : {1, 2, 3, 0xFF, 0x40, 0x7F}) out_byte(0x3C9, v);
    auto& dac = Machine::get().vga().dac();
    EXPECT_EQ(dac[0x10], (Rgb{1, 2, 3}));
    EXPECT_EQ(dac[0x11], (Rgb{63, 0, 63}));
    EXPECT_EQ(in_byte(0x3C8), 0x12);
    const auto& touched = Machine::get().vga().dac_touched();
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

}  // namespace
