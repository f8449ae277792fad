// Code page 437: the character set of the text screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The glyph of every code as a Unicode code point, the control-code glyphs
// included. 00h shows as a space and FFh as a no-break space.
extern const char32_t to_unicode[256];

// Code for a code point, or -1 when code page 437 has no such glyph.
// U+0020 gives 20h (not 00h).
int from_unicode(char32_t cp);

// UTF-8 of one code's glyph, appended to out.
void append_utf8(std::string& out, uint8_t code);

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns -1 for a
// malformed sequence (pos still advances by at least one byte).
int32_t decode_utf8(std::string_view text, size_t& pos);

}  // namespace cp437
