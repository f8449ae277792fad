#include "tools/font/psf.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "images/cp437.h"

namespace font {

namespace {

bool fail(std::string& error, std::string what) {
  error = std::move(what);
  return false;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Version 1: the table is 16-bit code points, FFFEh starts a sequence, FFFFh ends a glyph's list.
bool parse_psf1(const std::vector<uint8_t>& b, PsfFont& font, std::string& error) {
  if (b.size() < 4) return fail(error, "PSF1 header cut short");
  const uint8_t mode = b[2];
  const int count = (mode & 0x01) ? 512 : 256;
  const bool has_table = (mode & 0x06) != 0;
  font.width = 8;
  font.height = b[3];
  const size_t glyph_bytes = font.height;
  size_t at = 4;
  if (font.height == 0 || b.size() < at + count * glyph_bytes) {
    return fail(error, "PSF1 glyphs cut short");
  }
  for (int g = 0; g < count; ++g, at += glyph_bytes) {
    font.glyphs.emplace_back(b.begin() + at, b.begin() + at + glyph_bytes);
  }
  if (!has_table) return true;
  for (int g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > b.size()) return fail(error, "PSF1 Unicode table cut short");
      const char32_t cp = b[at] | b[at + 1] << 8;
      at += 2;
      if (cp == 0xFFFF) break;
      if (cp == 0xFFFE) in_sequence = true;
      if (!in_sequence) font.glyph_of.emplace(cp, g);
    }
  }
  return true;
}

// Version 2: the table is UTF-8, FEh starts a sequence, FFh ends a glyph's list.
bool parse_psf2(const std::vector<uint8_t>& b, PsfFont& font, std::string& error) {
  if (b.size() < 32) return fail(error, "PSF2 header cut short");
  const uint32_t header_size = le32(b, 8), flags = le32(b, 12), count = le32(b, 16),
                 glyph_bytes = le32(b, 20), height = le32(b, 24), width = le32(b, 28);
  if (height == 0 || width == 0 || glyph_bytes != height * ((width + 7) / 8) || count > 65536) {
    return fail(error, "PSF2 header has impossible sizes");
  }
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  size_t at = header_size;
  if (header_size < 32 || b.size() < at + size_t{count} * glyph_bytes) {
    return fail(error, "PSF2 glyphs cut short");
  }
  for (uint32_t g = 0; g < count; ++g, at += glyph_bytes) {
    font.glyphs.emplace_back(b.begin() + at, b.begin() + at + glyph_bytes);
  }
  if (!(flags & 1)) return true;
  for (uint32_t g = 0; g < count; ++g) {
    size_t end = at;
    while (end < b.size() && b[end] != 0xFF) ++end;
    if (end == b.size()) return fail(error, "PSF2 Unicode table cut short");
    const std::string_view entry(reinterpret_cast<const char*>(b.data()) + at, end - at);
    size_t pos = 0;
    while (pos < entry.size() && static_cast<uint8_t>(entry[pos]) != 0xFE) {
      const int32_t cp = cp437::decode_utf8(entry, pos);
      if (cp < 0) return fail(error, "PSF2 Unicode table has bad UTF-8");
      font.glyph_of.emplace(static_cast<char32_t>(cp), static_cast<int>(g));
    }
    at = end + 1;
  }
  return true;
}

Glyph empty_box() {
  Glyph g{};
  g[2] = g[13] = 0x7E;
  for (int line = 3; line < 13; ++line) g[line] = 0x42;
  return g;
}

}  // namespace

bool parse_psf(const std::vector<uint8_t>& bytes, PsfFont& font, std::string& error) {
  font = PsfFont{};
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    return parse_psf1(bytes, font, error);
  }
  if (bytes.size() >= 4 && le32(bytes, 0) == 0x864AB572) return parse_psf2(bytes, font, error);
  error = "not a PSF font";
  return false;
}

bool read_psf_file(const std::string& path, PsfFont& font, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (file == nullptr) {
    // gzopen leaves errno at 0 when it is short of memory rather than a file.
    return fail(error, "cannot open " + path + ": " + std::strerror(errno ? errno : ENOMEM));
  }
  // A console font is some kilobytes; past this (unpacked) it is none.
  constexpr size_t kLongestFont = 1 << 20;
  std::vector<uint8_t> bytes;
  uint8_t buffer[16384];
  int n = 0;
  while (bytes.size() <= kLongestFont && (n = gzread(file, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::string why;
  if (n < 0) {
    int code = Z_OK;
    const char* message = gzerror(file, &code);
    why = code == Z_ERRNO ? std::strerror(errno) : message;
  }
  gzclose(file);
  if (n < 0) return fail(error, "cannot read " + path + ": " + why);
  if (bytes.size() > kLongestFont) {
    return fail(error, path + ": longer than " + std::to_string(kLongestFont) +
                           " bytes, the limit of a console font");
  }
  if (!parse_psf(bytes, font, error)) return fail(error, path + ": " + error);
  return true;
}

Cp437Glyphs pick_cp437(const std::vector<PsfFont>& fonts) {
  Cp437Glyphs out;
  for (int code = 0; code < 256; ++code) {
    bool found = false;
    for (size_t f = 0; f < fonts.size() && !found; ++f) {
      const auto it = fonts[f].glyph_of.find(cp437::to_unicode[code]);
      if (it == fonts[f].glyph_of.end()) continue;
      const std::vector<uint8_t>& rows = fonts[f].glyphs[it->second];
      for (int line = 0; line < GLYPH_HEIGHT; ++line) out.glyphs[code][line] = rows[line];
      if (f > 0) out.from_fallback.push_back(code);
      found = true;
    }
    if (!found) {
      out.glyphs[code] = empty_box();
      out.missing.push_back(code);
    }
  }
  return out;
}

std::string comment_text(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string to_cpp(const Cp437Glyphs& glyphs, const std::string& made_from) {
  std::ostringstream out;
  out << "// Generated by vantrel_font_convert from " << comment_text(made_from)
      << "; do not edit.\n"
      << "#include \"frontends/raster/font.h\"\n\n"
      << "namespace raster {\n\n"
      << "const uint8_t font_glyphs[256][16] = {\n";
  char hex[8];
  for (int code = 0; code < 256; ++code) {
    out << "    {";
    for (int line = 0; line < GLYPH_HEIGHT; ++line) {
      std::snprintf(hex, sizeof hex, "0x%02X", glyphs.glyphs[code][line]);
      out << hex << (line + 1 < GLYPH_HEIGHT ? ", " : "");
    }
    std::snprintf(hex, sizeof hex, "%02X", code);
    out << "},  // " << hex << "\n";
  }
  out << "};\n\n}  // namespace raster\n";
  return out.str();
}

}  // namespace font
