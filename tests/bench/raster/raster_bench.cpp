// What drawing a frame costs: the rasteriser, the window's scaling, a PNG.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontends/raster/png.h"
#include "frontends/raster/raster.h"

namespace {

// A screen full of text in every colour, some of it blinking, the cursor on.
pc::Frame busy_frame() {
  pc::Frame f;
  for (int cell = 0; cell < 2000; ++cell) {
    // The casts keep the low 8 bits, so cell 37 gets 259 - 256 = 3 as its first byte. Both factors
    // are odd, so each byte runs through all 256 values before repeating, and 2000 cells cover
    // them.
    f.cells[cell] = {static_cast<uint8_t>(cell * 7), static_cast<uint8_t>(cell * 37)};
  }
  // Components stay within 0 to 63: the first reaches 60, the last falls from 63 to 48.
  for (int c = 0; c < 16; ++c) {
    f.colors[c] = pc::Rgb{static_cast<uint8_t>(c * 4), static_cast<uint8_t>(c * 2),
                          static_cast<uint8_t>(63 - c)};
  }
  return f;
}

void BM_Rasterise(benchmark::State& state) {
  pc::Frame f = busy_frame();
  // This first call supplies the picture whose pixels the loop overwrites, so creating it is not
  // timed.
  raster::Picture p = raster::rasterise(f);
  for (auto _ : state) {
    ++f.number;
    raster::rasterise(f, p.pixels.data());
    benchmark::DoNotOptimize(p.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rasterise);

// What the rasteriser is measured against: copying a finished picture.
void BM_CopyPicture(benchmark::State& state) {
  const raster::Picture from = raster::rasterise(busy_frame());
  raster::Picture to = from;
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.pixels.data());
    std::memcpy(to.pixels.data(), from.pixels.data(), sizeof(uint32_t) * from.pixels.size());
    // Makes the compiler treat the copied pixels as read, so it can't drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * sizeof(uint32_t) * from.pixels.size()));
}
BENCHMARK(BM_CopyPicture);

void BM_Scale(benchmark::State& state) {
  const raster::Picture p = raster::rasterise(busy_frame());
  raster::Picture out;
  for (auto _ : state) {
    raster::scale(p, static_cast<int>(state.range(0)), state.range(1) != 0, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
}
// The first argument is the scale factor, the second the flag, nonzero for true.
BENCHMARK(BM_Scale)->Args({1, 1})->Args({2, 1})->Args({3, 1});

void BM_WritePng(benchmark::State& state) {
  const raster::Picture p = raster::scale(raster::rasterise(busy_frame()), 2, true);
  // The process id keeps simultaneous runs from sharing a file; within a run, each pass writes the
  // same path.
  const std::string path = "/tmp/vantrel_bench_" + std::to_string(getpid()) + ".png";
  std::string error;
  for (auto _ : state) {
    if (!raster::write_png(path, p, error)) state.SkipWithError(error.c_str());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
