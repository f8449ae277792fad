#include "frontends/terminal/run_terminal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "frontends/common/run_show.h"
#include "frontends/terminal/modes.h"
#include "frontends/terminal/probe.h"
#include "frontends/terminal/sequences.h"
#include "frontends/terminal/signals.h"
#include "pc/machine.h"

namespace terminal {

namespace {

constexpr int64_t SECOND = 1'000'000'000;
constexpr int64_t ANSWER_BOUND_NS = 300'000'000;

int64_t now() {
  return pc::Machine::host_ns();
}

// What puts the terminal's modes back as they were found.
std::string restoring(const Answers& found, bool palette) {
  std::string s(seq::RESET_ATTRIBUTES);
  s += give_back_modes(found.modes);
  // The renderer sets the cursor's style frame by frame.
  s += seq::cursor_style(found.cursor_style >= 0 ? found.cursor_style : 0);
  if (palette) s += seq::RESET_PALETTE;
  return s;
}

// A bare OSC 104 is not understood everywhere: ask again and set by hand
// whatever did not come back.
void put_back_palette(Tty& tty, InputDecoder& decoder, const Answers& found, int64_t deadline) {
  const Answers now_ = ask(tty, decoder, palette_questions(), deadline, true);
  std::string fix;
  for (size_t i = 0; i < 16; ++i) {
    if (!found.have_color[i] || (now_.have_color[i] && now_.colors[i] == found.colors[i])) continue;
    fix += seq::set_color16(static_cast<int>(i), found.colors[i]);
  }
  if (!fix.empty()) tty.write_all(fix, deadline);
}

std::vector<pc::Cell> blank_screen() {
  return std::vector<pc::Cell>(pc::SCREEN_CELLS, pc::Cell{' ', 0x07});
}

// The terminal's part in the show's life cycle.
class TerminalHost : public frontends::Host {
 public:
  explicit TerminalHost(const FrameWritten& on_written) : on_written_(on_written) {}

  // Takes the terminal: checks that it can show the show, asks what it
  // answers, and sets the modes the show wants.
  bool open() override {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      std::fprintf(stderr,
                   "vantrel3: standard input and output must be a terminal; without one, run "
                   "vantrel3 --headless (see vantrel3 --help)\n");
      return false;
    }
    if (!tty_.open()) {
      std::fprintf(stderr, "vantrel3: cannot open the terminal: %s\n", std::strerror(errno));
      return false;
    }
    int columns = 0, rows = 0;
    if (tty_.size(columns, rows) && (columns < pc::SCREEN_COLUMNS || rows < pc::SCREEN_ROWS)) {
      std::fprintf(stderr, "vantrel3: needs a terminal of at least 80x25; this one is %dx%d\n",
                   columns, rows);
      return false;
    }
    if (rows == 0) rows = pc::SCREEN_ROWS;
    const Terminfo info = read_terminfo(tty_.fd());
    const char* term_name = std::getenv("TERM");
    if (!info.named || !info.moves_cursor) {
      std::fprintf(stderr,
                   "vantrel3: %s%s%s, so the show cannot be drawn here; run vantrel3 --window or "
                   "vantrel3 --headless (see vantrel3 --help)\n",
                   info.named ? "this terminal (TERM=" : "TERM is not set",
                   info.named ? term_name : "", info.named ? ") cannot move its cursor" : "");
      return false;
    }
    if (!info.known) {
      std::fprintf(stderr,
                   "vantrel3: TERM=%s has no terminfo entry; drawn as for an ANSI terminal\n",
                   term_name);
    } else if (info.caps.depth == ColorDepth::None) {
      std::fprintf(stderr,
                   "vantrel3: this terminal (TERM=%s) has no colours; drawn in its own, bright "
                   "text in bold\n",
                   term_name);
    }
    caps_ = info.caps;
    signals::install();
    if (!tty_.enter_raw()) {
      std::fprintf(stderr, "vantrel3: cannot set the terminal's modes: %s\n", std::strerror(errno));
      return false;
    }

    // The Linux console takes OSC and DCS strings for other things: ask it
    // only what it answers.
    const bool console = term_name != nullptr && std::strncmp(term_name, "linux", 5) == 0;
    // Every terminal answers the device attributes, asked last: its answer
    // ends the wait. The bound is for the rare one that answers nothing.
    found_ = ask(tty_, decoder_, questions(!console), now() + ANSWER_BOUND_NS);
    const ModeState sync = found_.mode(ModeId::SynchronizedOutput);
    caps_.synchronized = sync == ModeState::Set || sync == ModeState::Reset;
    // A palette that answers is not yet one that can be set: where a set
    // does not read back, the colours are the cells' own.
    caps_.palette = caps_.depth != ColorDepth::None && found_.palette_known() &&
                    palette_takes_sets(tty_, decoder_, found_, now() + ANSWER_BOUND_NS);
    const bool keyboard_protocol = found_.mode(ModeId::KeyboardProtocol) != ModeState::Unknown;
    restore_ = restoring(found_, caps_.palette);

    // Taking the terminal: the modes of modes.h.
    take_ = take_modes(found_.modes);
    // What the shell left goes up into the scrollback; the PC's screen
    // starts at the top left.
    const std::string setup = take_ + std::string(seq::RESET_ATTRIBUTES) + seq::move_to(rows, 1) +
                              std::string(rows, '\n') + std::string(seq::HOME);
    signals::set_emergency(tty_.fd(), tty_.saved(), restore_ + "\r\n");
    if (signals::termination() == 0) tty_.write_all(setup, now() + SECOND);
    decoder_.set_exact(keyboard_protocol);

    renderer_.emplace(caps_);
    frontend_.emplace(tty_, decoder_, *renderer_, on_written_);
    frontend_->measure();
    open_log(keyboard_protocol);
    // Stopped (SIGTSTP): everything as it was found, the prompt below the
    // screen; going on (SIGCONT): the terminal as the show wants it again.
    frontend_->on_suspend(
        [this] {
          const int64_t deadline = now() + SECOND;
          const int row = frontend_->fits() ? pc::SCREEN_ROWS : frontend_->rows();
          tty_.write_all(std::string(seq::RESET_ATTRIBUTES) + frontend_->outside() +
                             seq::move_to(row, 1) + "\r\n" + restore_,
                         deadline);
          if (caps_.palette) put_back_palette(tty_, decoder_, found_, deadline);
          signals::clear_emergency();
          tty_.leave_raw();
        },
        [this] {
          if (!tty_.enter_raw()) return;
          signals::set_emergency(tty_.fd(), tty_.saved(), restore_ + "\r\n");
          tty_.write_all(take_, now() + SECOND);
        });
    return true;
  }

  pc::BootOptions boot_options() override {
    pc::BootOptions options;
    options.mode = pc::TimeMode::Real;
    options.frontend = &*frontend_;
    options.screen = blank_screen();
    options.cursor_column = 0;
    options.cursor_row = 0;
    return options;
  }

  // The terminal's own repeat comes in as presses.
  void booted(pc::Machine& m) override { m.keyboard().set_typematic(false); }

  // Gives the terminal back, within a bound (a short one after an ending
  // signal, signals::bounded); a second ending signal does not wait for it.
  void close(pc::Machine& m, const pc::Machine::Result& result) override {
    signals::end_at_once();
    if (!tty_.gone()) {
      const int64_t deadline = now() + 2 * SECOND;
      frontend_->finish(m.snapshot(), deadline);
      std::string tail;
      if (result.outcome != pc::Machine::Outcome::Returned || !frontend_->fits()) {
        // The prompt goes below the picture.
        const int row = frontend_->fits() ? pc::SCREEN_ROWS : frontend_->rows();
        tail = std::string(seq::RESET_ATTRIBUTES) + seq::move_to(row, 1) + "\r\n";
      }
      tail += restore_;
      tty_.write_all(tail, deadline);
      if (caps_.palette) {
        put_back_palette(tty_, decoder_, found_, deadline);
      } else if (found_.answered) {
        // so that no late answer is left for the shell
        ask(tty_, decoder_, std::string(seq::ASK_DEVICE_ATTRIBUTES), deadline, true);
      }
    }
    signals::clear_emergency();
    tty_.leave_raw();
    if (log_ != nullptr) std::fclose(log_);
    log_ = nullptr;
  }

  const char* gone() const override { return tty_.gone() ? "the terminal has gone" : nullptr; }
  bool stopping() const override { return signals::termination() != 0; }

 private:
  // VANTREL_PRESENT_LOG: a record of every frame, for the tests in real
  // terminals.
  void open_log(bool keyboard_protocol) {
    const char* path = std::getenv("VANTREL_PRESENT_LOG");
    if (path == nullptr || *path == '\0') return;
    log_ = std::fopen(path, "w");
    if (log_ == nullptr) {
      std::fprintf(stderr, "vantrel3: cannot write %s: %s\n", path, std::strerror(errno));
      return;
    }
    static constexpr const char* kDepth[] = {"16", "256", "24-bit"};
    std::fprintf(
        log_,
        "# colours %s, palette %d, synchronized %d, keyboard protocol %d, scroll region %d, "
        "erase in colour %d\n",
        kDepth[static_cast<int>(caps_.depth)], caps_.palette, caps_.synchronized, keyboard_protocol,
        caps_.scroll_region, caps_.erase_in_color);
    frontend_->set_log(log_);
  }

  FrameWritten on_written_;
  Tty tty_;
  InputDecoder decoder_;
  Answers found_;
  Capabilities caps_;
  std::string restore_;
  std::string take_;
  std::optional<Renderer> renderer_;
  std::optional<TerminalFrontend> frontend_;
  std::FILE* log_ = nullptr;
};

}  // namespace

int run_terminal(const std::function<void()>& program, const FrameWritten& on_written) {
  TerminalHost host(on_written);
  return frontends::signals::run_show_posix(host, program);
}

}  // namespace terminal

int run_in_terminal(const std::function<void()>& program) {
  return terminal::run_terminal(program);
}
