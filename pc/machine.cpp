#include "pc/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/bios.h"
#include "pc/event_recorder.h"

namespace pc {

namespace {
// What the emulated processor spends on things, in ns of virtual time: about
// a 386 on an ISA bus. It keeps a busy loop from stopping the clock.
constexpr int64_t IO_COST = 1'000;
constexpr int64_t MEMORY_COST = 200;
constexpr int64_t COPY_COST_PER_BYTE = 50;
constexpr int64_t INTERRUPT_COST = 5'000;
// How far the program may run ahead of the host clock before it is made to wait.
constexpr int64_t REAL_TIME_SLACK = 1'000'000;

// Where the interrupt controller's lines land in the vectors.
constexpr int IRQ_BASE_VECTOR = 8;
}  // namespace

std::unique_ptr<Machine> Machine::current_;

void Frontend::wait(int64_t deadline_ns) {
  sleep_until_host(deadline_ns);
}

// Start in the middle of a frame, as a program started from a prompt would.
Machine::Machine(const BootOptions& options)
    : options_(options), clock_(options.mode, frame_start_ns(0) + frame_start_ns(1) / 2) {
  attach(pic_);
  attach(keyboard_controller_);
  attach(vga_);
}

template <class D>
void Machine::attach(D& device) {
  for (const PortRange& r : D::PORTS) {
    for (int port = r.first; port <= r.last; ++port) {
      if (ports_[port] != nullptr) throw std::logic_error("two devices on one port");
      ports_[port] = &device;
    }
  }
  int irq = NO_IRQ;
  if constexpr (requires { D::IRQ; }) {
    for (const Attached& a : devices_) {
      if (a.irq == D::IRQ) throw std::logic_error("two devices on one interrupt line");
    }
    irq = D::IRQ;
  }
  devices_.push_back({&device, irq});
}

Machine& Machine::boot(const BootOptions& options) {
  current_.reset(new Machine(options));
  if (options.frontend != nullptr) options.frontend->booting(*current_);
  current_->boot_bios();
  return *current_;
}

Machine& Machine::get() {
  if (!current_) throw std::logic_error("the PC has not been booted");
  return *current_;
}

void Machine::boot_bios() {
  bios_install(*this);
  dos_install(*this);
  const std::vector<Cell> screen =
      options_.screen.size() == SCREEN_CELLS ? options_.screen : dos_prompt_screen();
  std::memcpy(text_memory(), screen.data(), TEXT_BYTES);
  Registers r{};
  r.ax = 0x0200;
  r.dx = static_cast<uint16_t>(options_.cursor_row << 8 | options_.cursor_column);
  interrupt(0x10, r);
  r = Registers{};
  r.ax = 0x0100;
  r.cx = 0x0607;
  interrupt(0x10, r);
  cpu_.reset_registers();
  last_was_read_ = false;
}

int exit_status(Machine::Outcome outcome) {
  switch (outcome) {
    case Machine::Outcome::Returned:
    case Machine::Outcome::Closed:
      return 0;
    case Machine::Outcome::DisplayGone:
    case Machine::Outcome::Stopped:
      return 1;
    case Machine::Outcome::ScriptEnded:
      return 3;
    case Machine::Outcome::Reset:
      return 4;
    case Machine::Outcome::Fault:
      return 5;
  }
  return 5;
}

bool says_why(Machine::Outcome outcome) {
  return outcome != Machine::Outcome::Returned && outcome != Machine::Outcome::Closed &&
         outcome != Machine::Outcome::Stopped;
}

Machine::Result Machine::run(const std::function<void()>& program) {
  try {
    program();
    return {Outcome::Returned, ""};
  } catch (const RunEnded& e) {
    static constexpr Outcome kOutcome[] = {Outcome::Reset,   Outcome::ScriptEnded,
                                           Outcome::Closed,  Outcome::DisplayGone,
                                           Outcome::Stopped, Outcome::Fault};
    return {kOutcome[static_cast<int>(e.reason)], e.what()};
  } catch (const std::exception& e) {
    // Whatever else goes wrong under the program is a fault of the PC.
    return {Outcome::Fault, e.what()};
  }
}

Frame Machine::snapshot() const {
  Frame f;
  f.number = frame();
  std::memcpy(f.cells.data(), memory_.data() + TEXT_MEMORY, TEXT_BYTES);
  for (int c = 0; c < 16; ++c) f.colors[c] = vga_.text_color(c);
  const int pos = vga_.crtc(Vga::CURSOR_LOCATION_HIGH) << 8 | vga_.crtc(Vga::CURSOR_LOCATION_LOW);
  f.cursor_column = static_cast<uint8_t>(pos % 80);
  f.cursor_row = static_cast<uint8_t>(pos / 80);
  f.cursor_start = vga_.crtc(Vga::CURSOR_START) & Vga::CURSOR_LINE;
  f.cursor_end = vga_.crtc(Vga::CURSOR_END) & Vga::CURSOR_LINE;
  f.cursor_enabled = (vga_.crtc(Vga::CURSOR_START) & Vga::CURSOR_DISABLED) == 0;
  f.blink_enabled = vga_.blink_enabled();
  return f;
}

// --- time -----------------------------------------------------------------

// The next moment something can change: the earliest of the devices' own
// events (a retrace starts or ends, the keyboard sends a byte the
// controller can take).
int64_t Machine::next_event() const {
  int64_t e = Device::UNTIL_INPUT;
  for (const Attached& a : devices_) e = std::min(e, a.device->next_event(now()));
  return e;
}

// The next moment a device may raise its interrupt line.
int64_t Machine::next_interrupt() const {
  int64_t e = Device::UNTIL_INPUT;
  for (const Attached& a : devices_) {
    if (a.irq != NO_IRQ) e = std::min(e, a.device->next_event(now()));
  }
  return e;
}

void Machine::end_of_frame(int64_t frame) {
  if (options_.frontend == nullptr) return;
  presented_ = snapshot();
  presented_.number = frame;
  have_presented_ = true;
  options_.frontend->present(presented_,
                             options_.mode == TimeMode::Real && catching_up(presented_));
  // Input read while catching up would take effect no sooner: it waits
  // until the machine is near the host again.
  if (options_.mode == TimeMode::Real && !catching_up(presented_)) options_.frontend->poll();
}

// The screen's memory, colours and cursor are as the last frame presented
// had them: the front-end shows what the machine has.
bool Machine::shows_as_presented() const {
  if (!have_presented_) return false;
  Frame f = snapshot();
  f.number = presented_.number;
  return f == presented_;
}

void Machine::take_interrupts() {
  for (;;) {
    for (const Attached& a : devices_) {
      if (a.device->take_event(now()) && a.irq != NO_IRQ) pic_.request(a.irq);
    }
    // A request that came in during a handler is taken right after its IRET.
    if (!cpu_.interrupts_enabled()) return;
    const int line = pic_.next();
    if (line < 0) return;
    dispatch_irq(line);
  }
}

void Machine::advance_to(int64_t target) {
  for (;;) {
    take_interrupts();
    if (now() >= target) return;
    const int64_t e = next_event();
    if (e > target) {
      clock_.set(target);
      continue;
    }
    const int64_t before = frame();
    clock_.set(std::max(now(), e));
    const int64_t after = frame();
    for (int64_t f = before; f < after; ++f) end_of_frame(f);
  }
}

// Time the host lost is gone for the keys too: what they do after it, they
// do as much sooner.
int64_t Machine::host_position(int64_t max_lag) {
  int64_t dropped = 0;
  const int64_t h = clock_.host_position(max_lag, dropped);
  if (dropped > 0) keyboard_.move_back(now(), dropped);
  return h;
}

void Machine::host_wait(int64_t deadline) {
  if (options_.frontend != nullptr) {
    options_.frontend->wait(clock_.host_time(deadline));
  } else {
    sleep_until_host(clock_.host_time(deadline));
  }
}

void Machine::host_wait_for_key(int64_t next_frame) {
  if (options_.frontend != nullptr) {
    options_.frontend->wait_for_key(clock_.host_time(next_frame));
  } else {
    sleep_until_host(clock_.host_time(next_frame));
  }
}

void Machine::tick(int64_t cost) {
  int64_t target = now() + cost;
  if (options_.mode == TimeMode::Real) {
    // Behind the host the program runs on without waiting, each step at its
    // own cost: what it does between two retraces still fits between them,
    // and only its polls skip ahead, edge by edge (wait_for_change).
    if (target > host_position(Clock::MAX_LAG) + REAL_TIME_SLACK) {
      host_wait(target - REAL_TIME_SLACK / 2);
    }
  } else if (keyboard_.idle() || now() > keyboard_.last_action_ns()) {
    if (now() > keyboard_.last_action_ns() + options_.idle_limit_ns) {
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

// The program polls a port whose answer cannot change before `device` says:
// run on to then. A wait on the machine's own clock sleeps on the host to
// the change, or to an interrupt a device raises before it (so that it runs on
// time) or to the next frame, whichever comes first. A port that only input
// can change is a wait for a key: the program does nothing else meanwhile,
// so no frame until the key can change the screen's memory, and the
// front-end may sleep through them; the machine then runs them at once.
void Machine::wait_for_change(const Device& device, uint16_t port) {
  if (options_.mode == TimeMode::Virtual) {
    const int64_t change = device.next_change(port, now());
    if (change == Device::UNTIL_INPUT) {
      char msg[128];
      std::snprintf(msg, sizeof msg,
                    "the key script ended at frame %lld while the program waits for a key",
                    static_cast<long long>(frame()));
      throw RunEnded(RunEnded::Reason::ScriptEnded, msg);
    }
    tick(0);  // the idle limit, when only repeats are left
    advance_to(change);
    return;
  }
  for (;;) {
    const int64_t next_frame = frame_start_ns(frame() + 1);
    const int64_t change = device.next_change(port, now());
    if (change == Device::UNTIL_INPUT) {
      // What was drawn since the last frame shows at the end of this one:
      // only then may the front-end sleep on.
      if (shows_as_presented()) {
        host_wait_for_key(next_frame);
      } else {
        host_wait(next_frame);
      }
      if (options_.frontend != nullptr) options_.frontend->poll();
      // The frames slept through, at once, up to the key if one came.
      const int64_t host = std::max(host_position(Clock::MAX_LAG + Clock::LONGEST_STILL), now());
      advance_to(std::min(device.next_change(port, now()), host));
      return;
    }
    const int64_t e = std::min({change, next_interrupt(), next_frame});
    if (machine_time(host_ns()) < e) {
      host_wait(e);
      continue;  // input may have come in that is due sooner
    }
    advance_to(e);
    return;
  }
}

// --- the bus ----------------------------------------------------------------

uint8_t Machine::in(uint16_t port) {
  tick(IO_COST);
  Device* d = device_at(port);
  if (d == nullptr) {
    last_was_read_ = false;
    return 0xFF;
  }
  uint8_t v = d->in(port);
  // Three reads in a row that give the same, with nothing in between, are a
  // poll: nothing changes before the device says, so skip to then.
  same_reads_ = last_was_read_ && last_port_ == port && last_value_ == v ? same_reads_ + 1 : 1;
  if (same_reads_ >= 3 && d->next_change(port, now()) > now()) {
    wait_for_change(*d, port);
    v = d->in(port);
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
  if (Device* d = device_at(port)) d->out(port, value);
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

FarPtr Machine::vector(int n) const {
  const uint8_t* v = memory_.data() + n * 4;
  return {static_cast<uint16_t>(v[0] | v[1] << 8), static_cast<uint16_t>(v[2] | v[3] << 8)};
}

void Machine::set_vector(int n, FarPtr p) {
  uint8_t* v = memory_.data() + n * 4;
  v[0] = static_cast<uint8_t>(p.offset);
  v[1] = static_cast<uint8_t>(p.offset >> 8);
  v[2] = static_cast<uint8_t>(p.segment);
  v[3] = static_cast<uint8_t>(p.segment >> 8);
}

void Machine::run_code(FarPtr where) {
  if (cpu_.run(where)) return;
  char msg[80];
  std::snprintf(msg, sizeof msg, "jump to %04X:%04X, where there is no code", where.segment,
                where.offset);
  throw RunEnded(RunEnded::Reason::Fault, msg);
}

void Machine::interrupt(uint8_t n, Registers& regs) {
  tick(INTERRUPT_COST);
  last_was_read_ = false;
  if (n == 0x10) {
    bios_video(*this, regs);
  } else if (n == 0x21) {
    dos_call(*this, regs);
  } else {
    const uint16_t saved = cpu_.flags();
    cpu_.clear_interrupt_flag();
    run_code(vector(n));
    cpu_.set_flags(saved);
  }
}

void Machine::dispatch_irq(int line) {
  last_was_read_ = false;
  pic_.acknowledge(line);
  EventRecorder::current().interrupt_request(line);
  const uint16_t saved_flags = cpu_.flags();
  const Cpu::Context saved = cpu_.context();
  cpu_.clear_interrupt_flag();
  run_code(vector(IRQ_BASE_VECTOR + line));
  if (!cpu_.is(saved)) {
    throw RunEnded(RunEnded::Reason::Fault,
                   "the keyboard interrupt handler did not restore "
                   "the registers and the stack");
  }
  cpu_.set_flags(saved_flags);  // IRET
  last_was_read_ = false;
}

void Machine::call_far_interrupt(FarPtr handler) {
  tick(IO_COST);
  const uint16_t saved = cpu_.flags();  // PUSHF; the callee's IRET pops it
  run_code(handler);
  cpu_.set_flags(saved);
}

void Machine::pop_all() {
  if (!cpu_.pop_all()) throw RunEnded(RunEnded::Reason::Fault, "stack underflow");
}

}  // namespace pc
