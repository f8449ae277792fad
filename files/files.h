// The file rules of vantrel3 and of its build tools: the files they read and
// write, "-" for standard input or output, and names shown safely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// Writes `bytes` to `path`, whole or not at all. An ordinary file (or one that
// is not there yet) is written to a temporary file beside it, which takes its
// mode and owner and is renamed over it once complete; a signal that ends the
// program meanwhile removes the temporary first. A device or a FIFO is written
// into as it is; a symbolic link is followed and what it names is written;
// "-" is standard output. Returns the fault ("cannot write PATH: why"), or an
// empty string.
std::string write(const std::string& path, std::string_view bytes);

// A whole input file of at most `limit` bytes ("-" is standard input), read
// as `what` ("the key script"); nullopt and the fault ("cannot read PATH:
// why") in `error` when it cannot be read or is longer.
std::optional<std::string> read(const std::string& path, size_t limit, std::string_view what,
                                std::string& error);

// `text` as it can be shown on a terminal: a control byte, and a byte that is
// not part of UTF-8, as \xHH; a character that shows nothing or turns the
// text around (the Unicode data's default-ignorable code points, format
// characters and line and paragraph separators: a byte order mark, fillers,
// variation selectors, zero-width and direction marks) and the blank braille
// pattern as \uHHHH, or \UHHHHHHHH past U+FFFF; cut after `limit`
// characters with "...".
std::string printable(std::string_view text, size_t limit = SIZE_MAX);

}  // namespace files
