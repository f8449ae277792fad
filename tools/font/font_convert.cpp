// Build step: turns 8x16 console fonts into the glyph table the rasteriser
// draws with, so that the program reads no font at run time.
#include <iostream>
#include <string>
#include <vector>

#include "files/files.h"
#include "tools/font/psf.h"

namespace {

// Returns 2 so that main can pass a bad command line straight on as its exit status, apart from
// the 1 for a font or output that failed.
int usage() {
  std::cerr << "usage: vantrel_font_convert -o OUTPUT.cpp FONT.psf[.gz]...\n"
               "Fonts must be 8x16 with a Unicode table; each code of code page 437 takes\n"
               "its glyph from the first font that has it.\n";
  return 2;
}

// Two digits per code, split by spaces, so each code must lie in 0 to 255: 176 gives 176 >> 4 =
// 11, 'B', and 176 & 15 = 0, '0', hence "B0".
std::string hex_list(const std::vector<int>& codes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int c : codes) {
    if (!s.empty()) s += ' ';
    s += kHex[c >> 4];
    s += kHex[c & 15];
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An -o that comes last or has an empty value fails this test and drops to the next branch,
    // which shows the usage. When -o is repeated, the last one wins.
    if (arg == "-o" && i + 1 < argc && argv[i + 1][0] != '\0') {
      output = argv[++i];
    } else if (arg.empty() || arg[0] == '-') {
      return usage();
    } else {
      inputs.push_back(arg);
    }
  }
  if (output.empty() || inputs.empty()) return usage();

  // Kept in command line order, which decides whose glyph is taken when several fonts have a code.
  std::vector<font::PsfFont> fonts;
  for (const std::string& path : inputs) {
    font::PsfFont f;
    std::string error;
    if (!font::read_psf_file(path, f, error)) {
      std::cerr << "vantrel_font_convert: " << files::printable(error) << "\n";
      return 1;
    }
    if (f.width != font::GLYPH_WIDTH || f.height != font::GLYPH_HEIGHT || f.glyph_of.empty()) {
      std::cerr << "vantrel_font_convert: " << files::printable(path) << " is " << f.width << "x"
                << f.height << (f.glyph_of.empty() ? " without a Unicode table" : "")
                << "; an 8x16 font with a Unicode table is needed\n";
      return 1;
    }
    fonts.push_back(std::move(f));
  }
  const font::Cp437Glyphs glyphs = font::pick_cp437(fonts);
  // Neither warning stops the build: the table is still written and the exit status can be 0.
  if (!glyphs.from_fallback.empty()) {
    std::cerr << "vantrel_font_convert: warning: " << files::printable(inputs[0]) << " lacks codes "
              << hex_list(glyphs.from_fallback) << "; taken from the next fonts\n";
  }
  if (!glyphs.missing.empty()) {
    std::cerr << "vantrel_font_convert: warning: no font has codes " << hex_list(glyphs.missing)
              << "; they show as an empty box\n";
  }
  std::string made_from;
  for (const std::string& path : inputs) {
    // Keeps only the file name, so the output does not depend on the directory. Without a slash,
    // npos + 1 wraps to 0 and the whole path stays.
    made_from += (made_from.empty() ? "" : ", ") + path.substr(path.find_last_of('/') + 1);
  }
  // Whole or not at all, by the program's file rules.
  if (const std::string fault = files::write(output, font::to_cpp(glyphs, made_from));
      !fault.empty()) {
    std::cerr << "vantrel_font_convert: " << fault << "\n";
    return 1;
  }
  return 0;
}
