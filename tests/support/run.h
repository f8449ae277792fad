// Running code on the stand-in PC in a test. A run that does not end the way
// the test expects (hung in a wait and stopped by the idle limit, cut off by
// the key script, a fault of the PC) fails the test at the line that started
// it, so that checks made inside the code cannot pass by never running.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"

namespace test_run {

inline const char* outcome_name(pc::Machine::Outcome o) {
  switch (o) {
    case pc::Machine::Outcome::Returned:
      return "returned";
    case pc::Machine::Outcome::Reset:
      return "reset";
    case pc::Machine::Outcome::ScriptEnded:
      return "stopped by the key script";
    case pc::Machine::Outcome::Closed:
      return "closed by the reader";
    case pc::Machine::Outcome::DisplayGone:
      return "ended by its display going away";
    case pc::Machine::Outcome::Stopped:
      return "stopped by a signal";
    case pc::Machine::Outcome::Fault:
      return "a fault of the PC";
  }
  return "?";
}

// Fails the test at `where` unless the run ended as `expected`.
inline void expect_outcome(const pc::Machine::Result& r, pc::Machine::Outcome expected,
                           std::source_location where = std::source_location::current()) {
  if (r.outcome == expected) return;
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "the run ended " << outcome_name(r.outcome) << ", expected " << outcome_name(expected)
      << (r.message.empty() ? "" : ": ") << r.message;
}

inline void expect_returned(const pc::Machine::Result& r,
                            std::source_location where = std::source_location::current()) {
  expect_outcome(r, pc::Machine::Outcome::Returned, where);
}

inline std::vector<headless::ScriptAction> script(const std::string& text) {
  std::vector<headless::ScriptAction> actions;
  std::string error;
  if (!headless::parse_script(text, actions, error)) throw std::invalid_argument(error);
  return actions;
}

// Boots the PC on virtual time, plays `keys` (a key script) and runs `code`,
// which is expected to return.
inline headless::HeadlessResult run(const std::string& keys, const std::function<void()>& code,
                                    const headless::HeadlessOptions& options = {},
                                    std::source_location where = std::source_location::current()) {
  headless::HeadlessResult r = headless::run_headless(script(keys), code, options);
  expect_returned(r.result, where);
  return r;
}

inline headless::HeadlessResult run(const std::function<void()>& code,
                                    const headless::HeadlessOptions& options = {},
                                    std::source_location where = std::source_location::current()) {
  return run("", code, options, where);
}

// As run, for code that reads the PC's clock: it is handed what the run's
// front-end was handed of the PC when it booted.
inline headless::HeadlessResult run(const std::function<void(pc::MachineView&)>& code,
                                    const headless::HeadlessOptions& options = {},
                                    std::source_location where = std::source_location::current()) {
  headless::HeadlessOptions handing = options;
  pc::MachineView* machine = nullptr;
  handing.on_boot = [&](pc::MachineView& m) {
    machine = &m;
    if (options.on_boot) options.on_boot(m);
  };
  const std::function<void()> viewed = [&] { code(*machine); };
  return run("", viewed, handing, where);
}

// As run, for code that is expected to end otherwise (a reset, say).
inline headless::HeadlessResult run_ending(
    pc::Machine::Outcome expected, const std::string& keys, const std::function<void()>& code,
    std::source_location where = std::source_location::current()) {
  headless::HeadlessResult r = headless::run_headless(script(keys), code);
  expect_outcome(r.result, expected, where);
  return r;
}

}  // namespace test_run
