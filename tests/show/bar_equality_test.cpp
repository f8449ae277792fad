// The position bar's integer arithmetic against the host's floating point,
// over everything the viewer can ask of it: every row count a document can
// have (1 to 32767) with every window position from 0 to that count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "show/viewer.h"

namespace {

// The scale and the quotient as the host's coprocessor forms them.
float float_scale(int rows) {
  return static_cast<float>(rows / 25.0);
}

int16_t double_length(float scale, int position) {
  return static_cast<int16_t>(static_cast<double>(position) / static_cast<double>(scale));
}

struct Mismatch {
  int rows = 0, position = -1;  // position -1: the scale itself
};

TEST(PositionBarArithmetic, EqualsSingleAndDoublePrecisionOverTheWholeDomain) {
  constexpr int MAX_ROWS = 32767;
  std::atomic<int> next_rows{1};
  std::atomic<long long> pairs{0};
  std::vector<Mismatch> first(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<int> found(first.size(), 0);
  std::vector<std::thread> workers;
  for (size_t w = 0; w < first.size(); ++w) {
    workers.emplace_back([&, w] {
      long long counted = 0;
      for (int rows; (rows = next_rows.fetch_add(1)) <= MAX_ROWS;) {
        const float expected = float_scale(rows);
        const uint32_t scale = compute_bar_scale(static_cast<int16_t>(rows));
        if (scale != std::bit_cast<uint32_t>(expected)) {
          if (found[w]++ == 0) first[w] = Mismatch{rows, -1};
          continue;
        }
        for (int p = 0; p <= rows; ++p) {
          if (bar_length(scale, static_cast<int16_t>(p)) != double_length(expected, p) &&
              found[w]++ == 0) {
            first[w] = Mismatch{rows, p};
          }
        }
        counted += rows + 1;
      }
      pairs += counted;
    });
  }
  for (std::thread& t : workers) t.join();
  for (size_t w = 0; w < first.size(); ++w) {
    EXPECT_EQ(found[w], 0) << "first at " << first[w].rows << " rows, position "
                           << first[w].position << " (-1: the scale)";
  }
  // Every row count with every position: (32767 + 1) * (32767 + 2) / 2 - 1.
  EXPECT_EQ(pairs.load(), 32768LL * 32769 / 2 - 1);
}

}  // namespace
