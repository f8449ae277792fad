// The one life cycle of a show in real time, whatever shows it: the
// front-end takes its display, the PC boots and runs the program, the end
// screen stays, the display is given back, and the run's end becomes the
// process's exit status. A front-end plugs in as a Host; each hook says who
// calls it and when.
#pragma once

#include <functional>

#include "pc/machine.h"

namespace frontends {

class Host {
 public:
  virtual ~Host() = default;

  // Called by run_show first, once: takes the terminal or opens the window.
  // False when it cannot, after saying why on standard error; the run ends
  // there with status 1 and no other hook is called.
  virtual bool open() = 0;
  // Called by run_show once, after open(): how the PC boots (its front-end,
  // the screen it finds).
  virtual pc::BootOptions boot_options() = 0;
  // Called by run_show once the PC has booted, before the program starts.
  virtual void booted(pc::Machine& m) { (void)m; }
  // Called by run_show once the program has returned: keeps the end screen
  // for as long as the front-end does (to a key, a close, or at once).
  virtual void after_return(pc::Machine& m) { (void)m; }
  // Called by run_show last, whatever ended the run (not after a failed
  // open()): gives the display back as it was found.
  virtual void close(pc::Machine& m, const pc::Machine::Result& result) = 0;

  // Asked by run_show after the run: what says that the display went away
  // under the show (the terminal hung up, the window was destroyed), or
  // nullptr while it is there.
  virtual const char* gone() const { return nullptr; }
  // Asked by run_show before the program starts and after it ends: an
  // ending signal came, so the program is not started, nothing is said on
  // standard error, and the caller dies of the signal.
  virtual bool stopping() const { return false; }
};

// Runs `program` through the whole life cycle on `host`; the exit status.
int run_show(Host& host, const std::function<void()>& program);

}  // namespace frontends
