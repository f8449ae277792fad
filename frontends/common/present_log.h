// VANTREL_PRESENT_LOG: what the tests of the real-time front-ends read to
// know which frames were shown and when. One line a frame shown: its number,
// the host time in ns, the front-end's own figures, and a fingerprint of
// each of the 25 rows of cells.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "pc/frontend.h"

namespace frontends {

// Called by a front-end each time it shows (or hands on) a frame.
void write_present_line(std::FILE* log, const pc::Frame& frame, int64_t host_ns,
                        std::initializer_list<long long> figures = {});

// A row's fingerprint: FNV-1a over its characters and attributes.
uint32_t row_fingerprint(const pc::Frame& frame, int row);

}  // namespace frontends
