// Text from outside (a file name, an argument, a word of a key script) as
// the messages about it may show it on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// `text` with a control byte, and a byte that is not part of UTF-8, as
// \xHH; cut after `limit` characters with "...".
std::string printable(std::string_view text, size_t limit = SIZE_MAX);

}  // namespace text
