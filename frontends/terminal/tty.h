// The terminal device: its modes, its size, reads and writes that never
// block.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

class Tty {
 public:
  Tty() = default;
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  ~Tty();

  // Opens the terminal on standard output, a description of our own so
  // that non-blocking mode is not the shell's business: by its name, else
  // as the controlling terminal, else through /proc.
  bool open();
  // The terminal at `path` (a pseudo-terminal of a benchmark's).
  bool open(const char* path);
  int fd() const { return fd_; }
  bool size(int& columns, int& rows) const;

  bool enter_raw();
  // The modes as found, once what is queued is out or a second has passed
  // (less after an ending signal); what was typed meanwhile is thrown away.
  void leave_raw();
  const termios& saved() const { return saved_; }

  // -1 when the terminal has gone, else bytes read (0: nothing waiting).
  ssize_t read_some(char* buf, size_t n);
  // Writes what fits now; -1 when the terminal has gone.
  ssize_t write_some(std::string_view s);
  // Writes all, waiting for room at most until the host time deadline_ns
  // (signals::bounded).
  bool write_all(std::string_view s, int64_t deadline_ns);
  // Bytes written and not yet taken by the terminal.
  int output_queued() const;
  bool gone() const { return gone_; }
  void mark_gone() { gone_ = true; }

 private:
  int fd_ = -1;
  bool raw_ = false;
  bool gone_ = false;
  termios saved_{};
};

}  // namespace terminal
