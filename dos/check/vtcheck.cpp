// VTCHECK.COM: runs VANTREL3.COM under DOS and records the machine at every
// rest of the show, where it waits for a key, and before and after it, into
// VTCHECK.DAT. A rest is a second of the BIOS clock with text memory
// unchanged; each one is announced with an empty file RESTn, so that whoever
// types the keys knows when the next one is due. Started from the DOS prompt,
// it first waits for a key, which leaves its release in the keyboard port as
// a typed command does, and gives the cell under the cursor an attribute of
// its own and the keyboard two locks. Started as VTCHECK /N, it starts the
// show at once, with the port as the PC left it, as a DOS emulator's
// start-up line does before any key. Any other word of the command line names
// the program to run (A:\VANTREL3.COM, say); the records go to the current
// directory all the same.
#include "dos/check/dump.h"
#include "platform/console.h"
#include "platform/hardware.h"

namespace {

constexpr uint16_t BIOS_CLOCK = 0x6C;
constexpr uint8_t TIMER_VECTOR = 0x08;
constexpr int REST_TICKS = 18;
constexpr uint8_t START_ATTRIBUTE = 0x9E;  // blinking yellow on blue
constexpr uint8_t START_LOCKS = 0x50;

vtcheck::Dump dump;
uint8_t text_seen[vtcheck::TEXT_BYTES];

FarPtr old_timer_vector;
FarPtr in_dos;  // DOS's busy byte
volatile bool watching;
volatile bool busy;
int unchanged_ticks;
bool at_rest;

char rest_name[] = "REST0";
char program_name[65] = "VANTREL3.COM";
const char dump_name[] = "VTCHECK.DAT";
const char empty_tail[] = {0, '\r'};

struct [[gnu::packed]] ExecBlock {
  uint16_t environment;
  FarPtr tail;
  FarPtr fcb1;
  FarPtr fcb2;
} exec_block;

uint16_t our_segment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

uint16_t near(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uint32_t>(p));
}

void copy_from_memory(uint16_t segment, uint16_t offset, void* data, uint16_t length) {
  uint32_t source = offset;
  uint32_t target = reinterpret_cast<uint32_t>(data);
  uint32_t count = length / 2;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w3, %%ds\n\t"
      "rep movsw\n\t"
      "popw %%ds"
      : "+S"(source), "+D"(target), "+c"(count)
      : "r"(segment)
      : "memory");
}

uint16_t dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, const void* dx = nullptr) {
  Registers r{};
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = near(dx);
  r.ds = our_segment();
  r.es = our_segment();
  software_interrupt(0x21, r);
  return r.ax;
}

void record(vtcheck::State& s) {
  copy_from_memory(TEXT_SEGMENT, 0, s.text, sizeof s.text);
  out_byte(0x3C7, 0);
  for (uint8_t& v : s.dac) v = in_byte(0x3C9);
  s.cursor_position = peek_word(BIOS_DATA_SEGMENT, 0x50);
  s.cursor_shape = peek_word(BIOS_DATA_SEGMENT, 0x60);
  // The lines the BIOS gave the CRTC for that shape; the index goes back.
  const uint8_t index = in_byte(0x3D4);
  out_byte(0x3D4, 0x0A);
  const uint8_t start = in_byte(0x3D5);
  out_byte(0x3D4, 0x0B);
  s.crtc_cursor = static_cast<uint16_t>(start << 8 | in_byte(0x3D5));
  out_byte(0x3D4, index);
  s.buffer_head = peek_word(BIOS_DATA_SEGMENT, 0x1A);
  s.buffer_tail = peek_word(BIOS_DATA_SEGMENT, 0x1C);
  const FarPtr v = FarPtr{peek_word(0, 9 * 4), peek_word(0, 9 * 4 + 2)};
  s.vector9_offset = v.offset;
  s.vector9_segment = v.segment;
  s.ticks = peek_word(BIOS_DATA_SEGMENT, BIOS_CLOCK) |
            uint32_t{peek_word(BIOS_DATA_SEGMENT, BIOS_CLOCK + 2)} << 16;
  s.status1 = peek_byte(BIOS_DATA_SEGMENT, 0x17);
  s.status2 = peek_byte(BIOS_DATA_SEGMENT, 0x18);
  for (int i = 0; i < vtcheck::KEY_BUFFER_WORDS; ++i) {
    s.key_buffer[i] =
        peek_word(BIOS_DATA_SEGMENT, static_cast<uint16_t>(vtcheck::KEY_BUFFER + i * 2));
  }
}

// Text memory as it was at the last look.
bool same_text() {
  uint32_t source = 0;
  uint32_t target = reinterpret_cast<uint32_t>(text_seen);
  uint32_t count = vtcheck::TEXT_BYTES / 2;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w3, %%ds\n\t"
      "repe cmpsw\n\t"
      "popw %%ds"
      : "+S"(source), "+D"(target), "+c"(count)
      : "r"(TEXT_SEGMENT)
      : "memory", "cc");
  return count == 0 &&
         peek_word(TEXT_SEGMENT, vtcheck::TEXT_BYTES - 2) ==
             (text_seen[vtcheck::TEXT_BYTES - 2] | text_seen[vtcheck::TEXT_BYTES - 1] << 8);
}

// INT 8: the BIOS clock first, then a look at the screen. The DAC is read
// only at a rest, when the show does not use it.
void timer_tick() {
  call_interrupt_handler(old_timer_vector);
  if (!watching || busy || peek_byte(in_dos.segment, in_dos.offset) != 0) return;
  busy = true;
  if (same_text()) {
    ++unchanged_ticks;
  } else {
    unchanged_ticks = 0;
    at_rest = false;
    copy_from_memory(TEXT_SEGMENT, 0, text_seen, sizeof text_seen);
  }
  if (!at_rest && unchanged_ticks >= REST_TICKS && dump.rests < vtcheck::MAX_RESTS) {
    at_rest = true;
    record(dump.rest[dump.rests]);
    ++dump.rests;
    rest_name[4] = static_cast<char>(dump.rests < 10 ? '0' + dump.rests : 'A' + dump.rests - 10);
    dos(0x3E00, dos(0x3C00, 0, 0, rest_name));  // create, close
  }
  busy = false;
}

// The command tail (PSP 80h: its length, then the text): "/N" for no key,
// any other word the program's name.
bool read_command_line() {
  bool no_key = false;
  const uint16_t end = static_cast<uint16_t>(0x81 + peek_byte(our_segment(), 0x80));
  for (uint16_t i = 0x81; i < end;) {
    if (peek_byte(our_segment(), i) == ' ') {
      ++i;
      continue;
    }
    uint16_t length = 0;
    while (i + length < end && peek_byte(our_segment(), i + length) != ' ') ++length;
    if (length == 2 && peek_byte(our_segment(), i) == '/' &&
        (peek_byte(our_segment(), i + 1) | 0x20) == 'n') {
      no_key = true;
    } else if (length < sizeof program_name) {
      for (uint16_t k = 0; k < length; ++k) program_name[k] = peek_byte(our_segment(), i + k);
      program_name[length] = 0;
    }
    i += length;
  }
  return no_key;
}

}  // namespace

extern "C" int program_entry() {
  for (int i = 0; i < 8; ++i) dump.magic[i] = vtcheck::MAGIC[i];
  // A 64 KB segment is all this program needs; the rest is for the show.
  dos(0x4A00, 0x1000);
  Registers r{};
  r.ax = 0x1009;
  r.dx = near(dump.palette_registers);
  r.es = our_segment();
  software_interrupt(0x10, r);
  r = Registers{};
  r.ax = 0x3400;
  software_interrupt(0x21, r);
  in_dos = FarPtr{r.bx, r.es};

  dos(0x3E00, dos(0x3C00, 0, 0, "READY"));
  if (!read_command_line()) {
    r = Registers{};
    software_interrupt(0x16, r);           // the key that starts the show
    while ((in_byte(0x60) & 0x80) == 0) {  // and its release
    }
  }
  dump.port60_at_start = in_byte(0x60);
  // The show clears in the attribute under the cursor, blink bit cleared:
  // one it could not take from anywhere else.
  const uint16_t cursor = peek_word(BIOS_DATA_SEGMENT, 0x50);
  poke_byte(TEXT_SEGMENT, static_cast<uint16_t>(((cursor >> 8) * 80 + (cursor & 0xFF)) * 2 + 1),
            START_ATTRIBUTE);
  // Caps Lock and Scroll Lock on: the show does not give them back.
  poke_byte(BIOS_DATA_SEGMENT, 0x17, START_LOCKS);
  record(dump.before);

  old_timer_vector = get_vector(TIMER_VECTOR);
  set_vector(TIMER_VECTOR, code_address(timer_tick));
  exec_block.environment = 0;
  exec_block.tail = FarPtr{near(empty_tail), our_segment()};
  exec_block.fcb1 = FarPtr{0x5C, our_segment()};
  exec_block.fcb2 = FarPtr{0x6C, our_segment()};
  watching = true;
  dos(0x4B00, near(&exec_block), 0, program_name);
  watching = false;
  set_vector(TIMER_VECTOR, old_timer_vector);
  dump.exit_code = dos(0x4D00);
  record(dump.after);

  const uint16_t handle = dos(0x3C00, 0, 0, dump_name);
  dos(0x4000, handle, sizeof dump, &dump);
  dos(0x3E00, handle);
  return 0;
}
