#include "app/printable.h"

namespace text {

std::string printable(std::string_view text, size_t limit) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < text.size();) {
    if (characters == limit) return out + "...";
    ++characters;
    const auto byte = static_cast<uint8_t>(text[i]);
    // The length of a well-formed UTF-8 sequence here that is not a C1
    // control (U+0080 to U+009F, which some terminals obey); 0 for none.
    size_t length = byte >= 0x20 && byte < 0x7F ? 1 : 0;
    if (byte >= 0xC2 && byte <= 0xF4) {
      const size_t want = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      uint32_t code = byte & (0x7F >> want);
      size_t k = 1;
      for (; k < want && i + k < text.size() && (text[i + k] & 0xC0) == 0x80; ++k) {
        code = code << 6 | (text[i + k] & 0x3F);
      }
      const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      if (k == want && code >= least[want] && code <= 0x10FFFF &&
          !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0x80 && code <= 0x9F)) {
        length = want;
      }
    }
    if (length == 0) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace text
