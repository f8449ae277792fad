#include "pc/machine.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pc {

void bios_install(Machine& m);  // bios.cpp

namespace {
// What the emulated processor spends on things, in ns of virtual time: about
// a 386 on an ISA bus. It keeps a busy loop from stopping the clock.
constexpr int64_t IO_COST = 1'000;
constexpr int64_t MEMORY_COST = 200;
constexpr int64_t COPY_COST_PER_BYTE = 50;
constexpr int64_t INTERRUPT_COST = 5'000;
// How far the program may run ahead of the host clock before it is made to wait.
constexpr int64_t REAL_TIME_SLACK = 1'000'000;
// How far the program may fall behind the host clock and still catch up.
constexpr int64_t MAX_LAG = 250'000'000;

constexpr uint16_t PROGRAM_CODE_SEGMENT = 0x1000;
constexpr uint16_t PROGRAM_DATA_SEGMENT = 0x1800;
constexpr int64_t FRAME_RATE_MILLIHZ = 70'086;

}  // namespace

std::unique_ptr<Machine> Machine::current_;

// frame * 10^12 / 70086 in two parts; frames beyond kLastFrame (about 290
// years) all start where it does, so that nothing overflows.
constexpr int64_t kWholeNs = 1'000'000'000'000 / FRAME_RATE_MILLIHZ;
constexpr int64_t kRestNs = 1'000'000'000'000 % FRAME_RATE_MILLIHZ;
constexpr int64_t kLastFrame = (INT64_MAX - kWholeNs) / (kWholeNs + 1);

int64_t frame_start_ns(int64_t frame) {
  frame = std::clamp(frame, -kLastFrame, kLastFrame);
  return frame * kWholeNs + frame * kRestNs / FRAME_RATE_MILLIHZ;
}

int64_t frame_at_ns(int64_t t) {
  auto f = static_cast<int64_t>(static_cast<double>(t) * (FRAME_RATE_MILLIHZ * 1e-12));
  f = std::clamp(f, -kLastFrame, kLastFrame);
  while (f < kLastFrame && frame_start_ns(f + 1) <= t) ++f;
  while (f > -kLastFrame && frame_start_ns(f) > t) --f;
  return f;
}

namespace {
void sleep_until_host(int64_t deadline_ns) {
  if (deadline_ns <= Machine::host_ns()) return;
  const timespec ts{static_cast<time_t>(deadline_ns / 1'000'000'000),
                    static_cast<long>(deadline_ns % 1'000'000'000)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}
}  // namespace

void Frontend::wait(int64_t deadline_ns) {
  sleep_until_host(deadline_ns);
}

int64_t Machine::host_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

std::vector<uint8_t> dos_prompt_screen(uint8_t attribute) {
  std::vector<uint8_t> s(TEXT_BYTES);
  for (int i = 0; i < TEXT_BYTES; i += 2) {
    s[i] = ' ';
    s[i + 1] = attribute;
  }
  const char* lines[] = {"C:\\>cd MAGS", "", "C:\\MAGS>vantrel3"};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; lines[row][col]; ++col) s[(row * 80 + col) * 2] = lines[row][col];
  }
  return s;
}

Machine& Machine::boot(const BootOptions& options) {
  current_.reset(new Machine());
  Machine& m = *current_;
  m.options_ = options;
  // Start in the middle of a frame, as a program started from a prompt would.
  m.t_ = frame_start_ns(0) + frame_start_ns(1) / 2;
  m.host_origin_ = host_ns() - m.t_;
  m.boot_bios();
  return m;
}

Machine& Machine::get() {
  if (!current_) throw std::logic_error("the PC has not been booted");
  return *current_;
}

bool Machine::booted() {
  return current_ != nullptr;
}

void Machine::boot_bios() {
  bios_install(*this);
  const std::vector<uint8_t> screen =
      options_.screen.size() == TEXT_BYTES ? options_.screen : dos_prompt_screen();
  std::memcpy(text_memory(), screen.data(), TEXT_BYTES);
  Registers r{};
  r.ax = 0x0200;
  r.dx = static_cast<uint16_t>(options_.cursor_row << 8 | options_.cursor_column);
  interrupt(0x10, r);
  r = Registers{};
  r.ax = 0x0100;
  r.cx = 0x0607;
  interrupt(0x10, r);
  regs_ = Registers{};
  regs_.ds = PROGRAM_DATA_SEGMENT;
  last_was_read_ = false;
}

int exit_status(Machine::Outcome outcome) {
  switch (outcome) {
    case Machine::Outcome::Returned:
    case Machine::Outcome::PowerOff:
      return 0;
    case Machine::Outcome::ScriptEnded:
      return 3;
    case Machine::Outcome::Reset:
      return 4;
    case Machine::Outcome::Fault:
      return 5;
  }
  return 5;
}

Machine::Result Machine::run(const std::function<void()>& program) {
  try {
    program();
    return {Outcome::Returned, ""};
  } catch (const RunEnded& e) {
    static constexpr Outcome kOutcome[] = {Outcome::Reset, Outcome::ScriptEnded, Outcome::PowerOff,
                                           Outcome::Fault};
    return {kOutcome[static_cast<int>(e.reason)], e.what()};
  }
}

Frame Machine::snapshot() const {
  Frame f;
  f.number = frame();
  std::memcpy(f.text.data(), memory_.data() + 0xB8000, TEXT_BYTES);
  for (int c = 0; c < 16; ++c) f.colors[c] = vga_.text_color(c);
  const int pos = vga_.crtc(0x0E) << 8 | vga_.crtc(0x0F);
  f.cursor_column = static_cast<uint8_t>(pos % 80);
  f.cursor_row = static_cast<uint8_t>(pos / 80);
  f.cursor_start = vga_.crtc(0x0A) & 0x1F;
  f.cursor_end = vga_.crtc(0x0B) & 0x1F;
  f.cursor_enabled = (vga_.crtc(0x0A) & 0x20) == 0;
  f.blink_enabled = vga_.blink_enabled();
  return f;
}

// --- time -----------------------------------------------------------------

int64_t Machine::next_edge() const {
  const int64_t f = frame_at_ns(t_);
  const int64_t retrace_end = frame_start_ns(f) + RETRACE_NS;
  int64_t e = retrace_end > t_ ? retrace_end : frame_start_ns(f + 1);
  int64_t bt = 0;
  uint8_t b = 0;
  if (!output_full_ && keyboard_.peek(bt, b)) e = std::min(e, std::max(bt, t_));
  return e;
}

void Machine::end_of_frame(int64_t frame) {
  presented_frame_ = frame;
  if (options_.frontend == nullptr) return;
  Frame f = snapshot();
  f.number = frame;
  options_.frontend->present(f);
  if (options_.mode == TimeMode::Real) options_.frontend->poll();
}

void Machine::take_interrupts() {
  for (;;) {
    // The controller passes a byte on once the last one has been read.
    int64_t bt = 0;
    uint8_t b = 0;
    if (!output_full_ && keyboard_.peek(bt, b) && bt <= t_) {
      keyboard_.pop();
      port60_ = b;
      output_full_ = true;
      irq1_pending_ = true;
    }
    // A request that came in during a handler is taken right after its IRET.
    if (!irq1_pending_ || !(flags_ & IF) || irq1_in_service_ || (pic_mask_ & 0x02)) return;
    dispatch_irq1();
  }
}

void Machine::advance_to(int64_t target) {
  for (;;) {
    take_interrupts();
    if (t_ >= target) return;
    const int64_t e = next_edge();
    if (e > target) {
      t_ = target;
      continue;
    }
    const int64_t before = frame_at_ns(t_);
    t_ = std::max(t_, e);
    const int64_t after = frame_at_ns(t_);
    for (int64_t f = before; f < after; ++f) end_of_frame(f);
  }
}

void Machine::host_wait(int64_t deadline) {
  if (options_.frontend != nullptr) {
    options_.frontend->wait(host_origin_ + deadline);
  } else {
    sleep_until_host(host_origin_ + deadline);
  }
}

void Machine::tick(int64_t cost) {
  int64_t target = t_ + cost;
  if (options_.mode == TimeMode::Real) {
    int64_t h = host_ns() - host_origin_;
    if (h - t_ > MAX_LAG) {
      // Stopped or starved far longer than a few frames: the time lost is
      // gone, as for a PC that was switched off, rather than played fast.
      host_origin_ += h - t_ - MAX_LAG;
      h = t_ + MAX_LAG;
    }
    if (h > target) {
      // Behind the host: catch up, but one edge at a time, so a poll sees
      // every retrace and every key the host was late for.
      target = std::min(h, std::max(target, next_edge()));
    } else if (target > h + REAL_TIME_SLACK) {
      host_wait(target - REAL_TIME_SLACK / 2);
    }
  } else if (keyboard_.idle() || t_ > keyboard_.last_action_ns()) {
    if (t_ > keyboard_.last_action_ns() + options_.idle_limit_ns) {
      char msg[160];
      std::snprintf(msg, sizeof msg,
                    "the key script ended at frame %lld and the program was still running at "
                    "frame %lld",
                    static_cast<long long>(frame_at_ns(keyboard_.last_action_ns())),
                    static_cast<long long>(frame()));
      throw RunEnded(RunEnded::Reason::ScriptEnded, msg);
    }
  }
  advance_to(target);
}

void Machine::wait_for_change(uint16_t port) {
  if (port == 0x3DA) {
    const int64_t f = frame_at_ns(t_);
    const int64_t retrace_end = frame_start_ns(f) + RETRACE_NS;
    const int64_t edge = retrace_end > t_ ? retrace_end : frame_start_ns(f + 1);
    if (options_.mode == TimeMode::Real) {
      while (host_ns() - host_origin_ < edge) host_wait(edge);
    }
    advance_to(edge);
    return;
  }
  // Port 60h changes only when the keyboard sends.
  if (options_.mode == TimeMode::Virtual) {
    int64_t bt = 0;
    uint8_t b = 0;
    if (!keyboard_.peek(bt, b)) {
      char msg[128];
      std::snprintf(msg, sizeof msg,
                    "the key script ended at frame %lld while the program waits for a key",
                    static_cast<long long>(frame()));
      throw RunEnded(RunEnded::Reason::ScriptEnded, msg);
    }
    tick(0);  // the idle limit, when only repeats are left
    advance_to(std::max(bt, t_));
    return;
  }
  // Real time: sleep to the next frame or the next input, whichever first.
  const int64_t next_frame = frame_start_ns(frame_at_ns(t_) + 1);
  int64_t bt = 0;
  uint8_t b = 0;
  if (!keyboard_.peek(bt, b) || bt > next_frame) {
    host_wait(next_frame);
    if (options_.frontend != nullptr) options_.frontend->poll();
  }
  const int64_t h = host_ns() - host_origin_;
  int64_t target = std::min(std::max(h, t_), next_frame);
  if (keyboard_.peek(bt, b)) target = std::min(target, std::max(bt, t_));
  advance_to(target);
}

// --- the bus ----------------------------------------------------------------

uint8_t Machine::in(uint16_t port) {
  tick(IO_COST);
  const auto read = [this](uint16_t p) -> uint8_t {
    switch (p) {
      case 0x20:
        return irq1_in_service_ ? 0x02 : 0x00;
      case 0x21:
        return pic_mask_;
      case 0x60:
        output_full_ = false;
        return port60_;
      case 0x64:
        return output_full_ ? 0x1D : 0x1C;
      default:
        if (p >= 0x3C0 && p <= 0x3DA) {
          const int64_t f = frame_at_ns(t_);
          return vga_.in(p, t_ < frame_start_ns(f) + RETRACE_NS);
        }
        return 0xFF;
    }
  };
  uint8_t v = read(port);
  // Three reads in a row that give the same, with nothing in between, are a
  // poll: nothing changes before the next edge, so skip to it.
  same_reads_ = last_was_read_ && last_port_ == port && last_value_ == v ? same_reads_ + 1 : 1;
  if ((port == 0x3DA || port == 0x60) && same_reads_ >= 3) {
    wait_for_change(port);
    v = read(port);
    if (v != last_value_) same_reads_ = 1;
  }
  last_was_read_ = true;
  last_port_ = port;
  last_value_ = v;
  return v;
}

void Machine::out(uint16_t port, uint8_t value) {
  tick(IO_COST);
  last_was_read_ = false;
  switch (port) {
    case 0x20:
      if (value == 0x20) {
        ++eoi_count_;
        irq1_in_service_ = false;
      }
      return;
    case 0x21:
      pic_mask_ = value;
      return;
    default:
      if (port >= 0x3C0 && port <= 0x3DA) vga_.out(port, value);
      return;
  }
}

uint8_t Machine::peek(uint32_t addr) {
  tick(MEMORY_COST);
  last_was_read_ = false;
  return memory_[addr % memory_.size()];
}

void Machine::poke(uint32_t addr, uint8_t value) {
  tick(MEMORY_COST);
  last_was_read_ = false;
  memory_[addr % memory_.size()] = value;
}

void Machine::copy_in(uint32_t addr, const void* data, uint16_t length) {
  tick(COPY_COST_PER_BYTE * length);
  last_was_read_ = false;
  if (addr + length <= memory_.size()) std::memcpy(memory_.data() + addr, data, length);
}

// --- code and interrupts -----------------------------------------------------

void Machine::register_code(FarPtr where, InterruptHandler fn) {
  for (auto& entry : code_) {
    if (entry.first == where) {
      entry.second = fn;
      return;
    }
  }
  code_.emplace_back(where, fn);
}

FarPtr Machine::code_address(InterruptHandler fn) {
  for (const auto& entry : code_) {
    if (entry.second == fn) return entry.first;
  }
  const FarPtr where{next_code_offset_, PROGRAM_CODE_SEGMENT};
  next_code_offset_ = static_cast<uint16_t>(next_code_offset_ + 0x10);
  code_.emplace_back(where, fn);
  return where;
}

void Machine::run_code(FarPtr where) {
  for (const auto& entry : code_) {
    if (entry.first == where) {
      entry.second();
      return;
    }
  }
  char msg[80];
  std::snprintf(msg, sizeof msg, "jump to %04X:%04X, where there is no code", where.segment,
                where.offset);
  throw RunEnded(RunEnded::Reason::Fault, msg);
}

void Machine::interrupt(uint8_t n, Registers& regs) {
  tick(INTERRUPT_COST);
  last_was_read_ = false;
  void bios_video(Machine&, Registers&);
  void dos_call(Machine&, Registers&);
  if (n == 0x10) {
    bios_video(*this, regs);
  } else if (n == 0x21) {
    dos_call(*this, regs);
  } else {
    const uint16_t saved = flags_;
    flags_ &= static_cast<uint16_t>(~IF);
    const uint32_t v = uint32_t{n} * 4;
    run_code({static_cast<uint16_t>(memory_[v] | memory_[v + 1] << 8),
              static_cast<uint16_t>(memory_[v + 2] | memory_[v + 3] << 8)});
    flags_ = saved;
  }
}

void Machine::dispatch_irq1() {
  last_was_read_ = false;
  irq1_pending_ = false;
  irq1_in_service_ = true;
  ++irq1_count_;
  const uint16_t saved_flags = flags_;
  const Registers saved_regs = regs_;
  const size_t depth = stack_.size();
  flags_ &= static_cast<uint16_t>(~IF);
  run_code({static_cast<uint16_t>(memory_[36] | memory_[37] << 8),
            static_cast<uint16_t>(memory_[38] | memory_[39] << 8)});
  if (stack_.size() != depth || std::memcmp(&saved_regs, &regs_, sizeof regs_) != 0) {
    throw RunEnded(RunEnded::Reason::Fault,
                   "the keyboard interrupt handler did not restore "
                   "the registers and the stack");
  }
  flags_ = saved_flags;  // IRET
  last_was_read_ = false;
}

void Machine::call_far_interrupt(FarPtr handler) {
  tick(IO_COST);
  const uint16_t saved = flags_;  // PUSHF; the callee's IRET pops it
  run_code(handler);
  flags_ = saved;
}

void Machine::push_all() {
  stack_.push_back(regs_);
}

void Machine::load_data_segment() {
  regs_.ds = PROGRAM_DATA_SEGMENT;
}

void Machine::pop_all() {
  if (stack_.empty()) throw RunEnded(RunEnded::Reason::Fault, "stack underflow");
  regs_ = stack_.back();
  stack_.pop_back();
}

void Machine::set_interrupt_flag(bool on) {
  flags_ = on ? (flags_ | IF) : (flags_ & static_cast<uint16_t>(~IF));
  if (on) take_interrupts();
}

void Machine::bios_reset(const std::string& why) {
  throw RunEnded(RunEnded::Reason::Reset, why);
}

}  // namespace pc

// --- the program's view --------------------------------------------------------

using pc::Machine;

uint8_t in_byte(uint16_t port) {
  return Machine::get().in(port);
}
void out_byte(uint16_t port, uint8_t value) {
  Machine::get().out(port, value);
}

static uint32_t to_linear(uint16_t segment, uint16_t offset) {
  return (uint32_t{segment} << 4) + offset;
}

uint8_t peek_byte(uint16_t segment, uint16_t offset) {
  return Machine::get().peek(to_linear(segment, offset));
}
uint16_t peek_word(uint16_t segment, uint16_t offset) {
  Machine& m = Machine::get();
  const uint32_t a = to_linear(segment, offset);
  return static_cast<uint16_t>(m.peek(a) | m.peek(a + 1) << 8);
}
void poke_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  Machine::get().poke(to_linear(segment, offset), value);
}
void poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
  // One bus cycle, as a word store is.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Machine::get().copy_in(to_linear(segment, offset), bytes, 2);
}
void copy_to_memory(uint16_t segment, uint16_t offset, const void* data, uint16_t length) {
  Machine::get().copy_in(to_linear(segment, offset), data, length);
}
void software_interrupt(uint8_t n, Registers& regs) {
  Machine::get().interrupt(n, regs);
}
FarPtr code_address(InterruptHandler handler) {
  return Machine::get().code_address(handler);
}
void call_interrupt_handler(FarPtr handler) {
  Machine::get().call_far_interrupt(handler);
}
void push_all_registers() {
  Machine::get().push_all();
}
void load_program_data_segment() {
  Machine::get().load_data_segment();
}
void pop_all_registers() {
  Machine::get().pop_all();
}
