// What a long headless run holds in memory: the show on virtual time for an
// hour, with the resident set size printed as the run goes. Run as
//   build/tests/bench/headless/headless_memory
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "frontends/headless/headless.h"
#include "show/show.h"

namespace {

// Plays the show headless under a key script and prints memory use at chosen minute marks. main
// hands run three scripts in turn; run parses each one, hooks a callback on the frames and lets
// the_show play inside run_headless. Minutes are counted in frames, 60 * 70086 / 1000 = 4205 after
// truncation, so an hour is 252300 frames.
constexpr int64_t kMinute = 60 * 70'086 / 1000;  // frames

// On Linux ru_maxrss is in kilobytes and never falls, so a later run's peak includes the earlier
// runs.
long peak_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long resident_kb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  // statm counts pages: with 4096-byte pages, 500 resident pages give 500 * 4 = 2000 KB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void the_show() {
  program_startup();
  program_entry();
}

void run(const char* what, const std::string& script, headless::HeadlessOptions::Keep keep,
         int64_t minutes) {
  std::vector<headless::ScriptAction> actions;
  std::string error;
  if (!headless::parse_script(script, actions, error)) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    return;
  }
  std::printf("%s (%s)\n  minute  resident KB  peak KB\n", what, script.c_str());
  headless::HeadlessOptions options;
  options.keep = keep;
  int64_t next = 1;
  options.on_frame = [&](const pc::Frame& frame) {
    // Were a minute's exact frame passed over, next would stay put and no further line would
    // print.
    if (frame.number == next * kMinute) {
      if (next == 1 || next % 10 == 0 || next == minutes) {
        std::printf("  %6lld  %11ld  %7ld\n", static_cast<long long>(next), resident_kb(),
                    peak_kb());
      }
      ++next;
    }
  };
  const headless::HeadlessResult r = headless::run_headless(actions, the_show, options);
  std::printf("  ended at frame %lld, %zu frames kept\n\n", static_cast<long long>(r.final.number),
              r.frames.size());
}

}  // namespace

int main() {
  const std::string hour = std::to_string(60 * kMinute);
  run("the title waits an hour", "at " + hour + " tap Space", headless::HeadlessOptions::Keep::None,
      60);
  run("Down held an hour in the first document", "at 60 tap Space at 230 hold Down " + hour,
      headless::HeadlessOptions::Keep::None, 60);
  // Goes last, as its kept frames would raise the peak reported for a run after it.
  run("for comparison, every frame kept, 5 minutes",
      "at " + std::to_string(5 * kMinute) + " tap Space", headless::HeadlessOptions::Keep::Every,
      5);
}
