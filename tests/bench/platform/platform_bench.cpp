// How fast the headless PC runs a frame loop, and what a real-time wait for a
// key costs the host.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

#include "frontends/headless/headless.h"
#include "platform/console.h"

namespace {

Cell rows[20 * 80];

void wait_retrace() {
  while (in_byte(0x3DA) & 0x08) {
  }
  while (!(in_byte(0x3DA) & 0x08)) {
  }
}

// Frames of "wait for the retrace, copy 20 rows" per second of host time.
void BM_HeadlessFrameLoop(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto r = headless::run_headless({}, [&] {
      for (int i = 0; i < frames; ++i) {
        wait_retrace();
        put_block(1, 1, 80, 20, rows);
      }
    });
    benchmark::DoNotOptimize(r.frames.size());
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrameLoop)->Arg(1000)->Unit(benchmark::kMillisecond);

// Port reads and writes per second of host time, as the fades make them: the
// DAC's write index, its three components, and a read of its state.
void BM_PortAccess(benchmark::State& state) {
  constexpr int kColours = 10'000;
  for (auto _ : state) {
    const auto r = headless::run_headless({}, [] {
      for (int i = 0; i < kColours; ++i) {
        out_byte(0x3C8, static_cast<uint8_t>(i));
        out_byte(0x3C9, 1);
        out_byte(0x3C9, 2);
        out_byte(0x3C9, 3);
        benchmark::DoNotOptimize(in_byte(0x3C7));
      }
    });
    benchmark::DoNotOptimize(r.frames.size());
  }
  state.counters["accesses_per_s"] = benchmark::Counter(
      5.0 * kColours * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PortAccess)->Unit(benchmark::kMillisecond);

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// CPU used while the program polls port 60h for 5 s of real time.
void BM_RealTimeKeyWait(benchmark::State& state) {
  for (auto _ : state) {
    pc::BootOptions options;
    options.mode = pc::TimeMode::Real;
    pc::Machine& m = pc::Machine::boot(options);
    const int64_t wall = 5'000'000'000;
    m.keyboard().press({0x1C, false}, m.now() + wall);
    const double cpu_before = cpu_seconds();
    const int64_t host_before = pc::Machine::host_ns();
    m.run([] {
      while (read_scan_code() & 0x80) {
      }
    });
    const double cpu = cpu_seconds() - cpu_before;
    const double seconds = static_cast<double>(pc::Machine::host_ns() - host_before) * 1e-9;
    state.counters["wall_s"] = seconds;
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / seconds;
  }
}
BENCHMARK(BM_RealTimeKeyWait)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
