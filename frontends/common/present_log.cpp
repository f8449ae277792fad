#include "frontends/common/present_log.h"

namespace frontends {

uint32_t row_fingerprint(const pc::Frame& frame, int row) {
  // FNV-1a over the row's bytes as text memory holds them.
  uint32_t h = 2166136261u;
  for (int column = 0; column < pc::SCREEN_COLUMNS; ++column) {
    const pc::Cell& cell = frame.cell(column, row);
    h = (h ^ cell.character) * 16777619u;
    h = (h ^ cell.attribute) * 16777619u;
  }
  return h;
}

void write_present_line(std::FILE* log, const pc::Frame& frame, int64_t host_ns,
                        std::initializer_list<long long> figures) {
  std::fprintf(log, "%lld %lld", static_cast<long long>(frame.number),
               static_cast<long long>(host_ns));
  for (long long f : figures) std::fprintf(log, " %lld", f);
  for (int r = 0; r < pc::SCREEN_ROWS; ++r) std::fprintf(log, " %08x", row_fingerprint(frame, r));
  std::fputc('\n', log);
  // Whole lines as they come: the frames after a key may be the last for a while.
  std::fflush(log);
}

}  // namespace frontends
