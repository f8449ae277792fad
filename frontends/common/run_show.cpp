/*
 * Takes a Host through one run in a fixed order and reduces the outcome to an exit status.
 */
#include "frontends/common/run_show.h"

#include <cstdio>

namespace frontends {

int run_show(Host& host, const std::function<void()>& program) {
  if (!host.open()) return 1;
  pc::Machine& m = pc::Machine::boot(host.boot_options());
  host.booted(m);
  // Stands when a signal came before the program could start: the end screen is skipped and gone()
  // cannot replace it.
  pc::Machine::Result result{pc::Machine::Outcome::Stopped, ""};
  if (!host.stopping()) result = m.run(program);
  if (result.outcome == pc::Machine::Outcome::Returned) host.after_return(m);
  // Gone while the end screen stayed is gone all the same.
  if (const char* why = host.gone();
      why != nullptr && result.outcome != pc::Machine::Outcome::Stopped) {
    result = {pc::Machine::Outcome::DisplayGone, why};
  }
  // Comes before the message, which is then written with the display already given back.
  host.close(m, result);
  if (host.stopping()) return pc::exit_status(pc::Machine::Outcome::Stopped);
  if (pc::says_why(result.outcome) && !result.message.empty()) {
    std::fprintf(stderr, "vantrel3: %s\n", result.message.c_str());
  }
  return pc::exit_status(result.outcome);
}

}  // namespace frontends
