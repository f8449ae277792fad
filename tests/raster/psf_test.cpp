// Reading console fonts and picking code page 437 glyphs from them.
#include "tools/font/psf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Glyph g of these fixtures has every line equal to g.
// PSF1, 256 glyphs with a table: glyph 1 is U+263A, glyph 0x41 is 'A' and
// U+0391, and also 'A' plus a combining accent (a sequence, not a character).
Bytes psf1() {
  Bytes b{0x36, 0x04, 0x02, 16};
  for (int g = 0; g < 256; ++g) b.insert(b.end(), 16, static_cast<uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    if (g == 1) put16(b, 0x263A);
    if (g == 0x41) {
      put16(b, 'A');
      put16(b, 0x391);
      put16(b, 0xFFFE);
      put16(b, 'A');
      put16(b, 0x301);
    }
    put16(b, 0xFFFF);
  }
  return b;
}

// PSF2, 3 glyphs of 8x16 with a UTF-8 table: glyph 2 is U+2591 and U+2592.
Bytes psf2() {
  Bytes b;
  for (uint32_t v : {0x864AB572u, 0u, 32u, 1u, 3u, 16u, 16u, 8u}) put32(b, v);
  for (int g = 0; g < 3; ++g) b.insert(b.end(), 16, static_cast<uint8_t>(0x80 + g));
  b.push_back('x');
  b.push_back(0xFF);
  b.push_back(0xFF);
  for (int c : {0xE2, 0x96, 0x91, 0xE2, 0x96, 0x92, 0xFE, int{'y'}, 0xFF})
    b.push_back(static_cast<uint8_t>(c));
  return b;
}

// The bytes without their last one.
Bytes cut_last(const Bytes& b) {
  return Bytes(b.begin(), b.end() - 1);
}

struct ParseCase {
  const char* name;
  Bytes bytes;
  bool ok;
  int glyphs;
  std::vector<std::pair<char32_t, int>> mapped;  // character, glyph
  std::vector<char32_t> unmapped;
  const char* error;  // part of the message, when !ok
};

const ParseCase kParseCases[] = {
    {"Psf1Table", psf1(), true, 256, {{0x263A, 1}, {'A', 0x41}, {0x391, 0x41}}, {0x301, 'B'}, ""},
    {"Psf2Utf8Table", psf2(), true, 3, {{'x', 0}, {0x2591, 2}, {0x2592, 2}}, {'y'}, ""},
    {"Psf1TableCutShort", cut_last(psf1()), false, 0, {}, {}, "Unicode table"},
    {"Psf1GlyphsCutShort", Bytes{0x36, 0x04, 0x02, 16, 0, 0}, false, 0, {}, {}, "glyphs"},
    {"Psf2TableCutShort", cut_last(psf2()), false, 0, {}, {}, "Unicode table"},
    {"NotAFont", Bytes{'P', 'N', 'G', 0}, false, 0, {}, {}, "not a PSF"},
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class ParsePsf : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsePsf, ReadsGlyphsAndTheirCharacters) {
  const ParseCase& c = GetParam();
  font::PsfFont f;
  std::string error;
  ASSERT_EQ(font::parse_psf(c.bytes, f, error), c.ok) << error;
  if (!c.ok) {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    return;
  }
  EXPECT_EQ(f.width, 8);
  EXPECT_EQ(f.height, 16);
  ASSERT_EQ(static_cast<int>(f.glyphs.size()), c.glyphs);
  for (const auto& [cp, glyph] : c.mapped) {
    ASSERT_TRUE(f.glyph_of.count(cp)) << std::hex << static_cast<uint32_t>(cp);
    EXPECT_EQ(f.glyph_of.at(cp), glyph) << std::hex << static_cast<uint32_t>(cp);
  }
  for (char32_t cp : c.unmapped)
    EXPECT_FALSE(f.glyph_of.count(cp)) << std::hex << static_cast<uint32_t>(cp);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParsePsf, testing::ValuesIn(kParseCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PickCp437, TakesEachCodeFromTheFirstFontThatHasIt) {
  font::PsfFont first, second;
  std::string error;
  ASSERT_TRUE(font::parse_psf(psf1(), first, error)) << error;
  ASSERT_TRUE(font::parse_psf(psf2(), second, error)) << error;
  const font::Cp437Glyphs g = font::pick_cp437({first, second});
  EXPECT_EQ(g.glyphs[0x01][0], 0x01);  // U+263A from the first
  EXPECT_EQ(g.glyphs[0x41][5], 0x41);  // 'A' from the first
  EXPECT_EQ(g.glyphs[0xB0][9], 0x82);  // U+2591 and U+2592 only in the second
  EXPECT_EQ(g.glyphs[0xB1][0], 0x82);
  EXPECT_EQ(g.glyphs['x'][15], 0x80);
  EXPECT_EQ(g.from_fallback, (std::vector<int>{'x', 0xB0, 0xB1}));
  // 'B' is in neither: an empty box, and said so.
  EXPECT_TRUE(std::find(g.missing.begin(), g.missing.end(), 'B') != g.missing.end());
  EXPECT_EQ(g.glyphs['B'][0], 0x00);
  EXPECT_EQ(g.glyphs['B'][2], 0x7E);
  EXPECT_EQ(g.glyphs['B'][7], 0x42);
  EXPECT_EQ(g.missing.size(), 256u - 5);
}

}  // namespace

// A font file has a limit: an endless input (or a gzip bomb) is refused once
// past it, not read on until memory runs out.
TEST(ReadPsfFile, RefusesAFilePastTheLimitOfAConsoleFont) {
  font::PsfFont f;
  std::string error;
  EXPECT_FALSE(font::read_psf_file("/dev/zero", f, error));
  EXPECT_EQ(error, "/dev/zero: longer than 1048576 bytes, the limit of a console font");
}
