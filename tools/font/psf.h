// Console fonts in the PSF formats (versions 1 and 2, plain or gzipped) and
// the choice of a glyph for every code of code page 437 from them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace font {

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;

using Glyph = std::array<uint8_t, GLYPH_HEIGHT>;  // one byte a scan line, leftmost dot in bit 7

struct PsfFont {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // `height` rows of (width + 7) / 8 bytes each
  std::map<char32_t, int> glyph_of;          // from the Unicode table; empty if it has none
};

// Parses a whole (unpacked) PSF file; on a fault returns false and says why.
bool parse_psf(const std::vector<uint8_t>& bytes, PsfFont& font, std::string& error);
// Reads a PSF file, gzipped or not.
bool read_psf_file(const std::string& path, PsfFont& font, std::string& error);

struct Cp437Glyphs {
  std::array<Glyph, 256> glyphs{};
  std::vector<int> from_fallback;  // codes taken from a font after the first
  std::vector<int> missing;        // codes no font has: drawn as an empty box
};

// Each code's glyph comes from the first font whose Unicode table has the
// code's character. Every font must be 8x16.
Cp437Glyphs pick_cp437(const std::vector<PsfFont>& fonts);

// `text` as it may stand in a // comment of generated source: printable
// ASCII but the backslash, which could splice the next line in; any other
// byte (a line break among them) as \xHH.
std::string comment_text(std::string_view text);

// The glyph table as C++ source defining raster::font_glyphs; `made_from`
// goes into its first comment through comment_text.
std::string to_cpp(const Cp437Glyphs& glyphs, const std::string& made_from);

}  // namespace font
