// The files vantrel3 reads and writes, and "-" for standard input or output.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// Writes `bytes` to `path`, whole or not at all. An ordinary file (or one that
// is not there yet) is written to a temporary file beside it, which takes its
// mode and owner and is renamed over it once complete; a device or a FIFO is
// written into as it is; a symbolic link is followed and what it names is
// written; "-" is standard output. Returns the fault ("cannot write PATH:
// why"), or an empty string.
std::string write(const std::string& path, std::string_view bytes);

// A whole input file of at most `limit` bytes ("-" is standard input), read
// as `what` ("the key script"); nullopt and the fault ("cannot read PATH:
// why") in `error` when it cannot be read or is longer.
std::optional<std::string> read(const std::string& path, size_t limit, std::string_view what,
                                std::string& error);

}  // namespace files
