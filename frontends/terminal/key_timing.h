// The terminal's keys on the PC's keyboard, in machine time: the strokes and
// holds that KeyHold makes up where the terminal tells presses alone, and
// the presses and releases of a terminal that tells those.
#pragma once

#include <cstdint>
#include <cstdio>
#include <variant>
#include <vector>

#include "frontends/common/host_keys.h"
#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/key_hold.h"
#include "pc/frontend.h"

namespace terminal {

class KeyTiming {
 public:
  // The keys go to `machine`'s keyboard, on its clock.
  explicit KeyTiming(pc::MachineView& machine) : machine_(machine) {}
  // A line for each key event of a terminal that tells releases, to `log`
  // ("key", the host time it was read, press, repeat or release, the make
  // code, e0 first for the grey keys); nullptr for none.
  void set_log(std::FILE* log) { log_ = log; }
  // Hands the keys among `events`, read at host time `now`, to the PC;
  // false when there was none.
  bool deliver(const std::vector<Event>& events, int64_t now);
  // Made-up releases that are due at host time `now`; false for none.
  bool expire(int64_t now);
  // When expire() has something to do; INT64_MAX when nothing waits.
  int64_t deadline() const { return hold_.deadline(); }
  // Every key up (the terminal is not ours for a while).
  void release_all();

 private:
  // Hands key changes to the PC at machine time due (NOW: as they come).
  static constexpr int64_t NOW = INT64_MIN;
  void apply(const std::vector<KeyChange>& changes, int64_t due = NOW);
  void exact_key(pc::Key key, bool down);

  pc::MachineView& machine_;
  std::FILE* log_ = nullptr;
  KeyHold hold_;
  std::vector<KeyChange> changes_;
  // Keys the terminal tells releases of; it gives no times of its own.
  frontends::HostKeys<std::monostate> exact_;
  int64_t last_change_ = 0;  // of the made-up releases' path
  bool last_was_make_ = false;
};

}  // namespace terminal
