// The host side of the emulator check: reads what VTCHECK.COM recorded of
// VANTREL3.COM in a DOS emulator and compares every rest of the show, and the
// machine after it, with the stand-in PC running the same keys from the same
// screen. With --qemu DIR it reads the same from what qemu_test.py saved of
// the PC with a real BIOS (memory as pmemsave gives it, the colours as
// screendumps). With --keys it prints the keys, as xdotool names them, that
// whoever drives the emulator types at the rests, one after the other.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos/check/dump.h"
#include "frontends/headless/headless.h"
#include "pc/machine.h"
#include "show/show.h"

namespace {

struct Step {
  const char* xdotool_keys;  // as xdotool keydown and keyup take them
  const char* script;        // the same on the stand-in
  const char* rest;          // what is on the screen when the keys are typed
  uint16_t stored;           // the keystroke the BIOS stores for them
};

// The last keys come with Ctrl held: the hook hides it from the BIOS, which
// stores a plain Enter (1C0Dh, not Ctrl+Enter's 1C0Ah).
constexpr Step STEPS[] = {
    {"Return", "tap Enter", "the title after its fade-in", 0x1C0D},
    {"Next", "tap PgDn", "document 1 on its first page after the rewind", 0x51E0},
    {"Escape", "tap Esc", "document 1 after PgDn", 0x011B},
    {"End", "tap End", "document 2 on its first page", 0x4FE0},
    {"Home", "tap Home", "document 2 after End", 0x47E0},
    {"Escape", "tap Esc", "document 2 after Home", 0x011B},
    {"End", "tap End", "document 3 on its first page", 0x4FE0},
    {"ctrl+Return", "press LCtrl wait 2 tap Enter wait 2 release LCtrl",
     "document 3 after End (a full bar)", 0x1C0D},
};
constexpr int STEP_COUNT = static_cast<int>(std::size(STEPS));
static_assert(STEP_COUNT <= vtcheck::MAX_RESTS);

// Frames between the stand-in's keys: more than the longest way to a rest.
constexpr int64_t STEP_FRAMES = 300;
constexpr int64_t SETTLED_FRAMES = 40;

constexpr uint8_t BIOS_DAC_INDEX[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

int differences = 0;

void report(const std::string& where, const std::string& what) {
  ++differences;
  std::printf("%s: %s\n", where.c_str(), what.c_str());
}

std::string hex(unsigned v, int digits) {
  char s[16];
  std::snprintf(s, sizeof s, "%0*Xh", digits, v);
  return s;
}

std::string cell(pc::Cell c) {
  char s[32];
  const uint8_t ch = c.character;
  std::snprintf(s, sizeof s, "'%c' %02Xh", ch >= 0x20 && ch < 0x7F ? ch : '?', c.attribute);
  return s;
}

// A cell of text memory as the DOS machine had it, column and row from 0.
pc::Cell dos_cell(const vtcheck::State& s, int column, int row) {
  const int at = (row * pc::SCREEN_COLUMNS + column) * 2;
  return {s.text[at], s.text[at + 1]};
}

// The text colours as the DOS machine shows them, through its palette registers.
std::array<pc::Rgb, 16> dos_colors(const vtcheck::Dump& d, const vtcheck::State& s) {
  std::array<pc::Rgb, 16> colors{};
  for (int c = 0; c < 16; ++c) {
    const int i = d.palette_registers[c] & 0x3F;
    colors[c] = pc::Rgb{s.dac[i * 3], s.dac[i * 3 + 1], s.dac[i * 3 + 2]};
  }
  return colors;
}

std::string rgb(pc::Rgb c) {
  char s[24];
  std::snprintf(s, sizeof s, "%d,%d,%d", c.r, c.g, c.b);
  return s;
}

// A screendump of the emulator (binary PPM, 8 bits a channel).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The DAC's 6 bits as QEMU's VGA widens them to 8.
uint8_t widened(uint8_t v) {
  v &= 0x3F;
  const uint8_t low = v & 1;
  return static_cast<uint8_t>(v << 2 | low << 1 | low);
}

// Every pixel of a cell is in its foreground or its background colour as the
// stand-in has them; a blank cell without the cursor is all background.
void compare_picture(const std::string& where, const pc::Frame& standin, const Picture& picture) {
  if (picture.width % pc::SCREEN_COLUMNS != 0 || picture.height % pc::SCREEN_ROWS != 0 ||
      picture.width == 0) {
    report(where, "a screendump of " + std::to_string(picture.width) + "x" +
                      std::to_string(picture.height) + " is no 80x25 text screen");
    return;
  }
  const int cell_width = picture.width / pc::SCREEN_COLUMNS;
  const int cell_height = picture.height / pc::SCREEN_ROWS;
  const auto widen = [](pc::Rgb c) {
    return std::array<uint8_t, 3>{widened(c.r), widened(c.g), widened(c.b)};
  };
  int cells = 0;
  for (int row = 0; row < pc::SCREEN_ROWS; ++row) {
    for (int column = 0; column < pc::SCREEN_COLUMNS; ++column) {
      const pc::Cell shown = standin.cell(column, row);
      const uint8_t ch = shown.character, attr = shown.attribute;
      const auto fg = widen(standin.colors[attr & 15]);
      const auto bg = widen(standin.colors[standin.blink_enabled ? attr >> 4 & 7 : attr >> 4]);
      const bool cursor =
          standin.cursor_enabled && standin.cursor_row == row && standin.cursor_column == column;
      const bool blank = (ch == 0x00 || ch == 0x20 || ch == 0xFF) && !cursor;
      std::array<uint8_t, 3> wrong{};
      bool bad = false;
      for (int y = row * cell_height; y < (row + 1) * cell_height && !bad; ++y) {
        for (int x = column * cell_width; x < (column + 1) * cell_width && !bad; ++x) {
          const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
          const std::array<uint8_t, 3> p{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
          bad = !(p == bg || (!blank && p == fg));
          if (bad) wrong = p;
        }
      }
      if (bad && ++cells <= 3) {
        report(where, "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                          " shows " + std::to_string(wrong[0]) + "," + std::to_string(wrong[1]) +
                          "," + std::to_string(wrong[2]) + ", not the stand-in's colours of " +
                          cell(shown));
      }
    }
  }
  if (cells > 3) report(where, std::to_string(cells) + " cells in other colours in all");
}

// The scan lines of the cursor in a screendump, in the cell at row, column
// (0-based) that holds a blank: the lines lit across the whole cell, as
// "first-last", or "" when the cursor was dark at the time.
std::string lit_lines(const Picture& picture, int row, int column) {
  const int cell_width = picture.width / pc::SCREEN_COLUMNS;
  const int cell_height = picture.height / pc::SCREEN_ROWS;
  int first = -1, last = -1;
  for (int line = 0; line < cell_height; ++line) {
    bool lit = true;
    for (int x = column * cell_width; x < (column + 1) * cell_width; ++x) {
      const size_t at = (static_cast<size_t>(row * cell_height + line) * picture.width + x) * 3;
      lit = lit && (picture.rgb[at] | picture.rgb[at + 1] | picture.rgb[at + 2]) != 0;
    }
    if (lit && first < 0) first = line;
    if (lit) last = line;
  }
  return first < 0 ? "" : std::to_string(first) + "-" + std::to_string(last);
}

// picture: the emulator's screen, where its DAC was not read.
void compare_screens(const std::string& where, const vtcheck::Dump& d, const vtcheck::State& dos,
                     const pc::Frame& standin, const Picture* picture = nullptr) {
  int shown = 0, cells = 0;
  for (int row = 0; row < pc::SCREEN_ROWS; ++row) {
    for (int column = 0; column < pc::SCREEN_COLUMNS; ++column) {
      const pc::Cell on_dos = dos_cell(dos, column, row);
      if (on_dos == standin.cell(column, row)) continue;
      ++cells;
      if (++shown <= 5) {
        report(where, "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                          ": DOS " + cell(on_dos) + ", stand-in " +
                          cell(standin.cell(column, row)));
      }
    }
  }
  if (cells > 5) report(where, std::to_string(cells) + " cells differ in all");
  if (picture != nullptr) compare_picture(where, standin, *picture);
  const auto colors = dos_colors(d, dos);
  for (int c = 0; c < 16 && picture == nullptr; ++c) {
    if (!(colors[c] == standin.colors[c])) {
      report(where, "colour " + std::to_string(c) + ": DOS " + rgb(colors[c]) + ", stand-in " +
                        rgb(standin.colors[c]));
    }
  }
  const bool dos_visible = (dos.cursor_shape & 0x2000) == 0;
  if (dos_visible != standin.cursor_enabled) {
    report(where, std::string("the cursor is ") + (dos_visible ? "shown" : "hidden") + " on DOS, " +
                      (standin.cursor_enabled ? "shown" : "hidden") + " on the stand-in");
  } else if (dos_visible) {
    // The lines the CRTC holds, where the BIOS put the shape asked for.
    const unsigned standin_lines = standin.cursor_start << 8 | standin.cursor_end;
    if (dos.crtc_cursor != 0xFFFF && (dos.crtc_cursor & 0x1F1F) != standin_lines) {
      report(where, "cursor lines in the CRTC: DOS " + hex(dos.crtc_cursor, 4) + ", stand-in " +
                        hex(standin_lines, 4));
    }
    const unsigned standin_position = standin.cursor_row << 8 | standin.cursor_column;
    if (dos.cursor_position != standin_position) {
      report(where, "cursor (row, column from 0): DOS " + hex(dos.cursor_position, 4) +
                        ", stand-in " + hex(standin_position, 4));
    }
  }
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

bool read_picture(const std::string& path, Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int depth = 0;
  in >> magic >> picture.width >> picture.height >> depth;
  in.get();
  if (!in || magic != "P6" || depth != 255 || picture.width <= 0 || picture.height <= 0 ||
      picture.width > 2048 || picture.height > 2048) {
    return false;
  }
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()),
          static_cast<std::streamsize>(picture.rgb.size()));
  return static_cast<size_t>(in.gcount()) == picture.rgb.size();
}

// The state as text memory and the first 500h bytes of memory (the vectors
// and the BIOS data area) show it; the DAC and the CRTC are not read.
bool read_state(const std::string& name, vtcheck::State& s) {
  const std::vector<uint8_t> text = read_file(name + ".text");
  const std::vector<uint8_t> low = read_file(name + ".low");
  if (text.size() != vtcheck::TEXT_BYTES || low.size() != 0x500) return false;
  s = vtcheck::State{};
  std::memcpy(s.text, text.data(), vtcheck::TEXT_BYTES);
  const auto word = [&](int at) { return static_cast<uint16_t>(low[at] | low[at + 1] << 8); };
  s.cursor_position = word(0x450);
  s.cursor_shape = word(0x460);
  s.crtc_cursor = 0xFFFF;
  s.buffer_head = word(0x41A);
  s.buffer_tail = word(0x41C);
  s.vector9_offset = word(9 * 4);
  s.vector9_segment = word(9 * 4 + 2);
  s.ticks = word(0x46C) | uint32_t{word(0x46E)} << 16;
  s.status1 = low[0x417];
  s.status2 = low[0x418];
  for (int i = 0; i < vtcheck::KEY_BUFFER_WORDS; ++i) {
    s.key_buffer[i] = word(pc::BIOS_DATA + vtcheck::KEY_BUFFER + i * 2);
  }
  return true;
}

// What qemu_test.py saved: before, rest1 ... and after, and the floppy's record.
bool read_qemu(const std::string& dir, vtcheck::Dump& d, std::vector<Picture>& pictures) {
  d = vtcheck::Dump{};
  std::memcpy(d.magic, vtcheck::MAGIC, sizeof d.magic);
  const std::vector<uint8_t> record = read_file(dir + "/record");
  if (record.size() < 4 || !read_state(dir + "/before", d.before)) return false;
  d.port60_at_start = record[2];
  d.exit_code = 0;  // it returned through INT 20h
  pictures.clear();
  for (int n = 1; n <= vtcheck::MAX_RESTS; ++n) {
    const std::string name = dir + "/rest" + std::to_string(n);
    if (!read_state(name, d.rest[n - 1])) break;
    pictures.emplace_back();
    if (!read_picture(name + ".ppm", pictures.back())) return false;
    d.rests = static_cast<uint16_t>(n);
  }
  pictures.emplace_back();
  return read_state(dir + "/after", d.after) && read_picture(dir + "/after.ppm", pictures.back());
}

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
  return a.cells == b.cells && a.colors == b.colors;
}

const pc::Frame* frame_number(const std::vector<pc::Frame>& frames, int64_t n) {
  for (const pc::Frame& f : frames) {
    if (f.number == n) return &f;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--keys") == 0) {
    for (const Step& s : STEPS) std::printf("%s\n", s.xdotool_keys);
    return 0;
  }
  int expected_port = -1;  // --port-at-start HH: the keyboard port the show found
  if (argc == 4 && std::strcmp(argv[1], "--port-at-start") == 0) {
    expected_port = static_cast<int>(std::strtoul(argv[2], nullptr, 16));
    argv += 2;
    argc -= 2;
  }
  // --qemu DIR: what qemu_test.py saved, the colours as screendumps.
  const bool qemu = argc == 3 && std::strcmp(argv[1], "--qemu") == 0;
  if (argc != 2 && !qemu) {
    std::fprintf(stderr,
                 "usage: rest_compare [--port-at-start HH] VTCHECK.DAT | --qemu DIR | --keys\n");
    return 2;
  }
  vtcheck::Dump d;
  std::vector<Picture> pictures;  // with --qemu: at each rest, then after the return
  if (qemu) {
    if (!read_qemu(argv[2], d, pictures)) {
      std::printf("%s: not what qemu_test.py saves\n", argv[2]);
      return 1;
    }
  } else {
    const std::vector<uint8_t> bytes = read_file(argv[1]);
    if (bytes.size() != sizeof d) {
      std::printf("%s: %zu bytes, not a record of %zu\n", argv[1], bytes.size(), sizeof d);
      return 1;
    }
    std::memcpy(&d, bytes.data(), sizeof d);
    if (std::memcmp(d.magic, vtcheck::MAGIC, sizeof d.magic) != 0) {
      std::printf("%s: not a VTCHECK record\n", argv[1]);
      return 1;
    }
  }

  if (expected_port >= 0 && d.port60_at_start != expected_port) {
    report("start", "the keyboard port showed " + hex(d.port60_at_start, 2) + ", not " +
                        hex(static_cast<unsigned>(expected_port), 2));
  }

  // What the emulator's PC takes as given, and the show as well.
  for (int c = 0; c < 16 && !qemu; ++c) {
    if (d.palette_registers[c] != BIOS_DAC_INDEX[c]) {
      report("palette registers", "colour " + std::to_string(c) + " goes to DAC register " +
                                      hex(d.palette_registers[c], 2) + ", not " +
                                      hex(BIOS_DAC_INDEX[c], 2));
    }
  }

  // The same keys on the stand-in, from the screen and cursor the show found.
  std::string script;
  for (int k = 0; k < STEP_COUNT; ++k) {
    script += "at " + std::to_string((k + 1) * STEP_FRAMES) + " " + STEPS[k].script + "\n";
  }
  std::vector<headless::ScriptAction> actions;
  std::string error;
  if (!headless::parse_script(script, actions, error)) {
    std::printf("key script: %s\n", error.c_str());
    return 1;
  }
  headless::HeadlessOptions options;
  for (int row = 0; row < pc::SCREEN_ROWS; ++row) {
    for (int column = 0; column < pc::SCREEN_COLUMNS; ++column) {
      options.screen.push_back(dos_cell(d.before, column, row));
    }
  }
  options.cursor_column = static_cast<uint8_t>(d.before.cursor_position & 0xFF);
  options.cursor_row = static_cast<uint8_t>(d.before.cursor_position >> 8);
  const headless::HeadlessResult run = headless::run_headless(
      actions,
      [] {
        program_startup();
        program_entry();
      },
      options);
  if (run.result.outcome != pc::Machine::Outcome::Returned) {
    std::printf("the stand-in's show did not return: %s\n", run.result.message.c_str());
    return 1;
  }

  if (d.rests != STEP_COUNT) {
    report("DOS", std::to_string(d.rests) + " rests, not " + std::to_string(STEP_COUNT));
  }
  for (int k = 0; k < STEP_COUNT && k < d.rests; ++k) {
    const int64_t at = (k + 1) * STEP_FRAMES - 1;
    const pc::Frame* rest = frame_number(run.frames, at);
    const pc::Frame* earlier = frame_number(run.frames, at - SETTLED_FRAMES);
    if (rest == nullptr || earlier == nullptr || !same_picture(*rest, *earlier)) {
      std::printf("the stand-in is not at rest at frame %lld (%s)\n", static_cast<long long>(at),
                  STEPS[k].rest);
      return 1;
    }
    compare_screens(std::string("rest ") + std::to_string(k + 1) + ", " + STEPS[k].rest, d,
                    d.rest[k], *rest, qemu ? &pictures[static_cast<size_t>(k)] : nullptr);
  }
  compare_screens("after the return", d, d.after, run.final, qemu ? &pictures.back() : nullptr);

  // The title's clearing took the attribute under the cursor at start
  // (VTCHECK.COM's 9Eh), blink bit cleared.
  const uint8_t start_attribute =
      dos_cell(d.before, d.before.cursor_position & 0xFF, d.before.cursor_position >> 8).attribute &
      0x7F;
  if (d.rests > 0 && (start_attribute != 0x1E || dos_cell(d.rest[0], 79, 24).attribute != 0x1E)) {
    report("rest 1", "the title's blank rows are not in 1Eh, from 9Eh under the cursor at start");
  }

  // After the return, as the show promises, on the DOS machine itself.
  const std::string farewell(farewell_message, std::strlen(farewell_message) - 2);
  for (size_t i = 0; i < farewell.size(); ++i) {
    if (dos_cell(d.after, static_cast<int>(i), 18) !=
        pc::Cell{static_cast<uint8_t>(farewell[i]), 0x07}) {
      report("after the return",
             "the farewell line is not on row 19 in 07h at column " + std::to_string(i + 1));
      break;
    }
  }
  // The stand-in's BIOS data area as the run left it.
  const std::array<uint8_t, 0x100>& standin_bda = run.bios_data;
  const unsigned standin_shape = standin_bda[0x61] << 8 | standin_bda[0x60];
  if (d.after.cursor_position != 0x1300 || d.after.cursor_shape != 0x0607 ||
      standin_shape != 0x0607) {
    report("after the return", "cursor at " + hex(d.after.cursor_position, 4) + " with shape " +
                                   hex(d.after.cursor_shape, 4) + " on DOS, shape " +
                                   hex(standin_shape, 4) +
                                   " on the stand-in, not column 1 of row 20 with 0607h");
  }
  if (!qemu && dos_colors(d, d.after) != dos_colors(d, d.before)) {
    report("after the return", "the 16 colours are not those found at start");
  }
  if (d.after.vector9_offset != d.before.vector9_offset ||
      d.after.vector9_segment != d.before.vector9_segment) {
    report("after the return", "vector 9 is " + hex(d.after.vector9_segment, 4) + ":" +
                                   hex(d.after.vector9_offset, 4) + ", it was " +
                                   hex(d.before.vector9_segment, 4) + ":" +
                                   hex(d.before.vector9_offset, 4));
  }
  if (d.after.buffer_head != d.after.buffer_tail) {
    report("after the return", "the BIOS keystroke buffer holds " +
                                   std::to_string((d.after.buffer_tail - d.after.buffer_head) / 2) +
                                   " keys");
  }
  // What the BIOS handler that the hook passes every key on to stored, in
  // the order typed; the hook emptied the buffer by its pointers only.
  const int stored = (d.after.buffer_tail - d.before.buffer_tail + 32) % 32 / 2;
  int without_prefix = 0, grey_keys = 0;
  for (const Step& s : STEPS) grey_keys += (s.stored & 0xFF) == 0xE0;
  if (stored != STEP_COUNT) {
    report("after the return", "the BIOS stored " + std::to_string(stored) + " keystrokes, not " +
                                   std::to_string(STEP_COUNT));
  } else {
    const int standin_tail = standin_bda[0x1C] | standin_bda[0x1D] << 8;
    for (int k = 0; k < STEP_COUNT; ++k) {
      const auto slot = [&](int tail) {
        return ((tail - vtcheck::KEY_BUFFER) / 2 - STEP_COUNT + k + 16) % 16;
      };
      const uint16_t dos_word = d.after.key_buffer[slot(d.after.buffer_tail)];
      const int at = vtcheck::KEY_BUFFER + slot(standin_tail) * 2;
      const uint16_t standin_word =
          static_cast<uint16_t>(standin_bda[at] | standin_bda[at + 1] << 8);
      // QEMU's port 60h gives each byte once: where the show's poll took a
      // grey key's E0h, SeaBIOS saw the bare make code and stored the key
      // of the keypad, with no Num Lock its scan code and 00h.
      const bool grey = (STEPS[k].stored & 0xFF) == 0xE0;
      if (qemu && grey && dos_word == (STEPS[k].stored & 0xFF00)) {
        ++without_prefix;
      } else if (dos_word != STEPS[k].stored || standin_word != STEPS[k].stored) {
        report("after the return", std::string("the BIOS stored ") + hex(dos_word, 4) +
                                       " on DOS and " + hex(standin_word, 4) +
                                       " on the stand-in for " + STEPS[k].xdotool_keys + ", not " +
                                       hex(STEPS[k].stored, 4));
      }
    }
  }
  // The locks on at start (VTCHECK.COM's Caps Lock and Scroll Lock) are
  // gone: the hook cleared them, and nothing gives them back.
  if (d.before.status1 != 0x50 || (d.after.status1 & 0x50) != 0) {
    report("after the return", "keyboard status " + hex(d.before.status1, 2) + " at start and " +
                                   hex(d.after.status1, 2) + " after the show");
  }
  const uint8_t standin_status1 = standin_bda[0x17];
  if (d.after.status1 != standin_status1 || d.after.status2 != standin_bda[0x18]) {
    report("after the return", "keyboard status " + hex(d.after.status1, 2) + " " +
                                   hex(d.after.status2, 2) + " on DOS, " + hex(standin_status1, 2) +
                                   " " + hex(standin_bda[0x18], 2) + " on the stand-in");
  }
  if ((d.exit_code >> 8) != 0) {
    report("after the return", "DOS reports termination type " + hex(d.exit_code >> 8, 2));
  }

  if (qemu) {
    // Where the BIOS put the cursor it was asked for (0607h): the CRTC is not
    // read, the screendump shows it when it is lit.
    const std::string lines =
        lit_lines(pictures.back(), d.after.cursor_position >> 8, d.after.cursor_position & 0xFF);
    std::printf("after the return the cursor (0607h) %s\n",
                lines.empty() ? "was dark in the screendump"
                              : ("shows on scan lines " + lines + " of the cell").c_str());
    std::printf(
        "the BIOS stored %d of the %d grey keys as the keypad's (E0h taken by the show's "
        "poll)\n",
        without_prefix, grey_keys);
  }
  if (differences == 0) {
    std::printf(
        "%d rests and the return, started with %02Xh in the keyboard port: the DOS "
        "emulator and the stand-in agree\n",
        STEP_COUNT, d.port60_at_start);
    return 0;
  }
  return 1;
}
