// UTF-8, one sequence at a time: what the .img sources, the font tables and
// the names a message shows are read with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utf8 {

struct Decoded {
  int32_t code;   // the code point; -1 when the sequence is not well-formed
  size_t length;  // the bytes it takes, at least 1: a malformed one ends
                  // before the first byte that does not continue it
};

// The sequence at text[pos] (pos < text.size()). Overlong forms, surrogates
// and code points past U+10FFFF are malformed.
constexpr Decoded decode(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  size_t extra = 0;
  int32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return {-1, 1};
  }
  for (size_t i = 1; i <= extra; ++i) {
    if (pos + i >= text.size() || (byte(pos + i) & 0xC0) != 0x80) return {-1, i};
    code = code << 6 | (byte(pos + i) & 0x3F);
  }
  constexpr int32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {-1, extra + 1};
  }
  return {code, extra + 1};
}

}  // namespace utf8
