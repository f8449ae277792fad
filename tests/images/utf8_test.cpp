// UTF-8 as the .img sources, the font tables and shown names are read: one
// code point a sequence, and what is not well-formed a fault of its own length.
#include "images/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "images/cp437.h"

namespace {

// Runs one table of byte strings through both utf8::decode and cp437::decode_utf8, which must
// agree on the code and on the bytes taken. A malformed sequence gives -1 and still takes at least
// one byte, so a caller can step past it. Overlong forms, surrogates and codes past U+10FFFF take
// their whole length, while a cut sequence ends before the first byte that doesn't fit: F0 9F C3
// A9 takes 2, leaving C3 to start the next.
TEST(Utf8, DecodesWellFormedSequencesAndRejectsTheRest) {
  using namespace std::string_view_literals;
  // The sv suffix keeps each literal's length, so "\0"sv is one byte; built from a plain char
  // pointer it would be empty.
  const struct {
    std::string_view text;
    int32_t code;   // -1: malformed
    size_t length;  // the bytes it takes
    const char* what;
  } cases[] = {
      {"A"sv, 'A', 1, "ASCII"},
      {"\0"sv, 0, 1, "NUL"},
      {"\x7F"sv, 0x7F, 1, "last one-byte code"},
      {"\xC2\x80"sv, 0x80, 2, "first two-byte code"},
      {"\xC3\xA9z"sv, 0xE9, 2, "two bytes, text after"},
      {"\xDF\xBF"sv, 0x7FF, 2, "last two-byte code"},
      {"\xE0\xA0\x80"sv, 0x800, 3, "first three-byte code"},
      {"\xE2\x82\xAC"sv, 0x20AC, 3, "three bytes"},
      {"\xED\x9F\xBF"sv, 0xD7FF, 3, "just below the surrogates"},
      {"\xEE\x80\x80"sv, 0xE000, 3, "just above the surrogates"},
      {"\xEF\xBF\xBF"sv, 0xFFFF, 3, "last three-byte code"},
      {"\xF0\x90\x80\x80"sv, 0x10000, 4, "first four-byte code"},
      {"\xF0\x9F\x98\x80"sv, 0x1F600, 4, "four bytes"},
      {"\xF4\x8F\xBF\xBF"sv, 0x10FFFF, 4, "last code point"},
      {"\xC0\x80"sv, -1, 2, "overlong NUL"},
      {"\xC1\xBF"sv, -1, 2, "overlong two bytes"},
      {"\xE0\x9F\xBF"sv, -1, 3, "overlong three bytes"},
      {"\xF0\x8F\xBF\xBF"sv, -1, 4, "overlong four bytes"},
      {"\xED\xA0\x80"sv, -1, 3, "first surrogate"},
      {"\xED\xBF\xBF"sv, -1, 3, "last surrogate"},
      {"\xF4\x90\x80\x80"sv, -1, 4, "past U+10FFFF"},
      {"\xF5\x80\x80\x80"sv, -1, 4, "lead F5h"},
      {"\xF7\xBF\xBF\xBF"sv, -1, 4, "lead F7h"},
      {"\xC3"sv, -1, 1, "two bytes cut at the end"},
      {"\xC3z"sv, -1, 1, "two bytes cut by ASCII"},
      {"\xE2\x82"sv, -1, 2, "three bytes cut at the end"},
      {"\xE2\x82z"sv, -1, 2, "three bytes cut by ASCII"},
      {"\xF0\x9F\x98"sv, -1, 3, "four bytes cut at the end"},
      {"\xF0\x9F\xC3\xA9"sv, -1, 2, "four bytes cut by a new lead"},
      {"\x80"sv, -1, 1, "lone continuation"},
      {"\xBF\x80"sv, -1, 1, "continuations"},
      {"\xF8\x88\x80\x80\x80"sv, -1, 1, "five-byte form"},
      {"\xFE"sv, -1, 1, "FEh"},
      {"\xFF"sv, -1, 1, "FFh"},
  };
  for (const auto& c : cases) {
    // With a byte in front, decoding starts at 1, and the length must count from there: C3 A9
    // gives 2, not the end position 3.
    const std::string after_one = "x" + std::string(c.text);
    const utf8::Decoded d = utf8::decode(after_one, 1);
    EXPECT_EQ(d.code, c.code) << c.what;
    EXPECT_EQ(d.length, c.length) << c.what;
    // This decoder reports its length by moving pos, so pos starts at 0 for each case.
    size_t pos = 0;
    EXPECT_EQ(cp437::decode_utf8(c.text, pos), c.code) << c.what;
    EXPECT_EQ(pos, c.length) << c.what;
  }
}

}  // namespace
