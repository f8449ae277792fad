// Kept apart from the tests: Xlib's macros clash with GoogleTest's names.
#pragma once

#include <memory>
#include <string>

// The X server's own times of the keys that go to a window, as a second
// client that listens to them sees them: how long a key was down, however
// late the tool that pressed it or the program that reads it was.
class KeyTimes {
 public:
  KeyTimes();
  ~KeyTimes();
  KeyTimes(const KeyTimes&) = delete;
  KeyTimes& operator=(const KeyTimes&) = delete;

  // Listens to the window's keys from now on; false, and why, when it cannot.
  bool listen(const std::string& display, unsigned long window, std::string& error);
  // The next press of a key and its release, waiting at most `seconds`:
  // the ms between the two, or -1 when they did not both come.
  long next_hold(double seconds);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
