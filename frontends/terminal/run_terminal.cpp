#include "frontends/terminal/run_terminal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "frontends/terminal/modes.h"
#include "frontends/terminal/probe.h"
#include "frontends/terminal/sequences.h"
#include "frontends/terminal/signals.h"
#include "pc/machine.h"

namespace vt {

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

std::vector<uint8_t> blank_screen() {
  std::vector<uint8_t> s(pc::TEXT_BYTES);
  for (size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = 0x07;
  }
  return s;
}

}  // namespace

int run_terminal(const std::function<void()>& program, const FrameWritten& on_written) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "vantrel3: standard input and output must be a terminal; without one, run "
                 "vantrel3 --headless (see vantrel3 --help)\n");
    return 1;
  }
  Tty tty;
  if (!tty.open()) {
    std::fprintf(stderr, "vantrel3: cannot open the terminal: %s\n", std::strerror(errno));
    return 1;
  }
  int columns = 0, rows = 0;
  if (tty.size(columns, rows) && (columns < pc::SCREEN_COLUMNS || rows < pc::SCREEN_ROWS)) {
    std::fprintf(stderr, "vantrel3: needs a terminal of at least 80x25; this one is %dx%d\n",
                 columns, rows);
    return 1;
  }
  if (rows == 0) rows = pc::SCREEN_ROWS;
  const Terminfo info = read_terminfo(tty.fd());
  const char* term_name = std::getenv("TERM");
  if (!info.named || !info.moves_cursor) {
    std::fprintf(stderr,
                 "vantrel3: %s%s%s, so the show cannot be drawn here; run vantrel3 --window or "
                 "vantrel3 --headless (see vantrel3 --help)\n",
                 info.named ? "this terminal (TERM=" : "TERM is not set",
                 info.named ? term_name : "", info.named ? ") cannot move its cursor" : "");
    return 1;
  }
  if (!info.known) {
    std::fprintf(stderr, "vantrel3: TERM=%s has no terminfo entry; drawn as for an ANSI terminal\n",
                 term_name);
  } else if (info.caps.depth == ColorDepth::None) {
    std::fprintf(stderr,
                 "vantrel3: this terminal (TERM=%s) has no colours; drawn in its own, bright text "
                 "in bold\n",
                 term_name);
  }
  Capabilities caps = info.caps;
  signals::install();
  if (!tty.enter_raw()) {
    std::fprintf(stderr, "vantrel3: cannot set the terminal's modes: %s\n", std::strerror(errno));
    return 1;
  }

  // The Linux console takes OSC and DCS strings for other things: ask it
  // only what it answers.
  const bool console = term_name != nullptr && std::strncmp(term_name, "linux", 5) == 0;
  InputDecoder decoder;
  // Every terminal answers the device attributes, asked last: its answer
  // ends the wait. The bound is for the rare one that answers nothing.
  const Answers found = ask(tty, decoder, questions(!console), now() + ANSWER_BOUND_NS);
  const ModeState sync = found.mode(ModeId::SynchronizedOutput);
  caps.synchronized = sync == ModeState::Set || sync == ModeState::Reset;
  // A palette that answers is not yet one that can be set: where a set
  // does not read back, the colours are the cells' own.
  caps.palette = caps.depth != ColorDepth::None && found.palette_known() &&
                 palette_takes_sets(tty, decoder, found, now() + ANSWER_BOUND_NS);
  const bool keyboard_protocol = found.mode(ModeId::KeyboardProtocol) != ModeState::Unknown;
  const std::string restore = restoring(found, caps.palette);

  // Taking the terminal: the modes of modes.h.
  const std::string take = take_modes(found.modes);
  // What the shell left goes up into the scrollback; the PC's screen starts
  // at the top left.
  const std::string setup = take + std::string(seq::RESET_ATTRIBUTES) + seq::move_to(rows, 1) +
                            std::string(rows, '\n') + std::string(seq::HOME);
  signals::set_emergency(tty.fd(), tty.saved(), restore + "\r\n");
  if (signals::termination() == 0) tty.write_all(setup, now() + SECOND);
  decoder.set_exact(keyboard_protocol);

  Renderer renderer(caps);
  TerminalFrontend frontend(tty, decoder, renderer, on_written);
  frontend.measure();
  // A record of every frame, for the tests in real terminals.
  std::FILE* log = nullptr;
  if (const char* path = std::getenv("VANTREL_PRESENT_LOG"); path != nullptr && *path != '\0') {
    log = std::fopen(path, "w");
    if (log == nullptr) {
      std::fprintf(stderr, "vantrel3: cannot write %s: %s\n", path, std::strerror(errno));
    }
  }
  if (log != nullptr) {
    static constexpr const char* kDepth[] = {"16", "256", "24-bit"};
    std::fprintf(
        log,
        "# colours %s, palette %d, synchronized %d, keyboard protocol %d, scroll region %d, "
        "erase in colour %d\n",
        kDepth[static_cast<int>(caps.depth)], caps.palette, caps.synchronized, keyboard_protocol,
        caps.scroll_region, caps.erase_in_color);
  }
  frontend.set_log(log);
  // Stopped (SIGTSTP): everything as it was found, the prompt below the
  // screen; going on (SIGCONT): the terminal as the show wants it again.
  frontend.on_suspend(
      [&] {
        const int64_t deadline = now() + SECOND;
        const int row = frontend.fits() ? pc::SCREEN_ROWS : frontend.rows();
        tty.write_all(std::string(seq::RESET_ATTRIBUTES) + frontend.outside() +
                          seq::move_to(row, 1) + "\r\n" + restore,
                      deadline);
        if (caps.palette) put_back_palette(tty, decoder, found, deadline);
        signals::clear_emergency();
        tty.leave_raw();
      },
      [&] {
        if (!tty.enter_raw()) return;
        signals::set_emergency(tty.fd(), tty.saved(), restore + "\r\n");
        tty.write_all(take, now() + SECOND);
      });
  pc::BootOptions options;
  options.mode = pc::TimeMode::Real;
  options.frontend = &frontend;
  options.screen = blank_screen();
  options.cursor_column = 0;
  options.cursor_row = 0;
  pc::Machine& machine = pc::Machine::boot(options);
  machine.keyboard().set_typematic(false);  // the terminal's own repeat comes in as presses

  pc::Machine::Result result{pc::Machine::Outcome::PowerOff, ""};
  if (signals::termination() == 0) result = machine.run(program);

  // The terminal is given back within a bound (a short one after an ending
  // signal, signals::bounded); a second ending signal does not wait for it.
  signals::end_at_once();
  if (!tty.gone()) {
    const int64_t deadline = now() + 2 * SECOND;
    frontend.finish(machine.snapshot(), deadline);
    std::string tail;
    if (result.outcome != pc::Machine::Outcome::Returned || !frontend.fits()) {
      // The prompt goes below the picture.
      const int row = frontend.fits() ? pc::SCREEN_ROWS : frontend.rows();
      tail = std::string(seq::RESET_ATTRIBUTES) + seq::move_to(row, 1) + "\r\n";
    }
    tail += restore;
    tty.write_all(tail, deadline);
    if (caps.palette) {
      put_back_palette(tty, decoder, found, deadline);
    } else if (found.answered) {
      // so that no late answer is left for the shell
      ask(tty, decoder, std::string(seq::ASK_DEVICE_ATTRIBUTES), deadline, true);
    }
  }
  signals::clear_emergency();
  tty.leave_raw();
  if (log != nullptr) std::fclose(log);
  if (const int sig = signals::termination()) signals::die_of(sig);
  if (result.outcome != pc::Machine::Outcome::Returned && !result.message.empty()) {
    std::fprintf(stderr, "vantrel3: %s\n", result.message.c_str());
  }
  // Switched off here means the terminal went away under the show.
  return result.outcome == pc::Machine::Outcome::PowerOff ? 1 : pc::exit_status(result.outcome);
}

}  // namespace vt

int run_in_terminal(const std::function<void()>& program) {
  return vt::run_terminal(program);
}
